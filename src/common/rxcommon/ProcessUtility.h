// Forced termination of processes, by id or by the image path they were started from, with
// the debug privilege enabled for the calling thread.
#pragma once

#include "EnumProcess.h"

#include <windows.h>

#include <string>
#include <vector>

namespace RX::Process
{
struct PidEntry
{
    DWORD dwProcessId = 0;
    DWORD dwExitCode = 0;
};

struct PathEntry
{
    std::u16string strImagePath;
    DWORD dwExitCode = 0;
};

// Terminates every listed process with its exit code; every entry is tried and the first
// failure is the result. 0x80040204 for an empty list.
HRESULT ForceTerminateByPid(const std::vector<PidEntry>& pids);
// Terminates every process whose image path (compared without case) is on the list, with
// that entry's exit code: 0x00040215 when none runs, 0x80040204 for an empty list.
HRESULT ForceTerminateByPath(const std::vector<PathEntry>& paths);
HRESULT ForceTerminateByPath(const PathEntry& path);

// Whether the process was started from the entry's image path, compared without case.
bool IsSamePath(const ProcessInfo& process, const PathEntry& path);
} // namespace RX::Process
