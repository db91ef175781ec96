// The machine's event logs as Windows keeps them in the registry: one key per log under
// HKLM\SYSTEM\CurrentControlSet\Services\EventLog, one subkey per event source of the log,
// and the log's settings as values of its key ("MaxSize", and before Vista the source list
// "Sources", which the event-log service keeps up to date as source keys are created).
//
// Every function runs inside the caller's machine::Transaction (or alone) and throws
// machine::DbError.
#pragma once

#include <winnt.h>

#include <optional>
#include <string>
#include <string_view>

namespace winsim::eventlog
{
// The log that the source writes to: the log whose key has a subkey of that name (both
// without case, logs in their sorted order), else "Application".
std::u16string LogOfSource(std::u16string_view source);

// The log a reader opens by name: that log (with its stored case) when its key exists, else
// "Application".
std::u16string LogOfName(std::u16string_view name);

// The log's "MaxSize" (REG_DWORD, bytes), when set.
std::optional<DWORD> MaxSize(std::u16string_view log);
} // namespace winsim::eventlog
