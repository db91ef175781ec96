// The machine's process table as the layer reads it: for tool-help and psapi, for `winsim ps`,
// and for the security area, which builds another process's token from its record (user,
// session, the token description it was started with).
#pragma once

#include "server/process_record.h"
#include <winnt.h>

#include "core/internal_export.h"

#include <vector>

namespace winsim::process
{
using server::ProcessIdentity;
using server::ProcessRecord;

// Every running process of the machine, by pid. ERROR_SUCCESS or the error.
WINSIM_INTERNAL DWORD Snapshot(std::vector<ProcessRecord>& records);
// The record of the process behind a process handle (also GetCurrentProcess()).
DWORD RecordOf(HANDLE process, ProcessRecord& record);
// The record of a running process by pid; ERROR_INVALID_PARAMETER when none runs with it.
WINSIM_INTERNAL DWORD RecordOfPid(DWORD pid, ProcessRecord& record);
// The calling process's own record.
ProcessRecord OwnRecord();
} // namespace winsim::process
