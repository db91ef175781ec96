// What the engine's client library keeps on the machine and in the process: its settings
// and journal, the machine-wide exception list, and the open contexts with their report
// threads.
#pragma once

#include "behaviour.h"

#include <windows.h>

#include <string>

namespace kvbmcli
{
using Status = LONG;

inline constexpr Status kOk = 0;
inline constexpr Status kFailure = static_cast<Status>(0xE0000001); // what "Fail" makes an export return
inline constexpr Status kNotSupported = static_cast<Status>(0xE0000002);
inline constexpr Status kNotReady = static_cast<Status>(0xE0000004); // a step taken out of order
inline constexpr Status kNoServer = static_cast<Status>(0xE0000005);
inline constexpr Status kAccess = static_cast<Status>(0xE0000006);
inline constexpr Status kBadArgument = static_cast<Status>(0xE0000009);

using ReportCallback = Status(PVOID rawReport, PVOID userData, PVOID report, PVOID feedback);

const standin::Behaviour& Settings();

// "0x%08x" of a 32-bit value, "0x%016llx" of a pointer.
std::string Hex(DWORD value);
std::string Hex(const void* pointer);

// The status an export returns: kFailure when "Fail" lists it, else `status`; journalled
// as "<export>(<arguments>) = <status>".
Status Finish(const char* exportName, const std::string& arguments, Status status);
bool Failing(const char* exportName);

// Whether the engine's service "KVBMServer" runs.
bool ServerRunning();

// The machine-wide exception list: HKLM\Software\WinSim\Standins\kvbmcli.dll\ExceptionList,
// one value per process id. Each change drops first the entries of processes that have ended.
Status AddException(DWORD processId);
Status RemoveException(DWORD processId);

// Opens a context: its handle, and a report thread when "Reports" asks for reports.
Status OpenContext(PVOID* handle, DWORD flags, ReportCallback* callback, PVOID userData);
// Ends the context's reports, then forgets it; kBadArgument for a handle not open.
Status CloseContext(PVOID handle);
bool IsOpen(PVOID handle);
// Ends every context (the library's clean-up and unload).
void CloseAllContexts();
} // namespace kvbmcli
