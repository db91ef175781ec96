// Whether a process of the machine may run an image, as the server answers it for a process
// that has not built its token yet: the server keeps the machine's database open, so the
// account's reads cost it little, while a process that opens the database only for them pays
// for loading and opening it. The files layer that reads a file's security sits above the
// server; the process layer registers the check once, at static initialisation.
#pragma once

#include "server/process_record.h"
#include <winnt.h>

#include <string>

namespace winsim::server
{
// ERROR_SUCCESS or ERROR_ACCESS_DENIED for the caller's account in its session; any other
// error when it cannot tell.
using ExecuteChecker = DWORD (*)(const ProcessIdentity& caller, const std::string& hostPath);

// Registers the check; true.
bool SetExecuteChecker(ExecuteChecker checker);
// The registered check's answer for the caller: ERROR_SUCCESS, ERROR_ACCESS_DENIED, or
// ERROR_NOT_SUPPORTED when it cannot tell (or none is registered).
DWORD CheckExecuteFor(const ProcessIdentity& caller, const std::string& hostPath);
} // namespace winsim::server
