#include "ProcessUtility.h"

#include "HResultKeeper.h"
#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "SecurityUtility.h"

#include <algorithm>
#include <new>

namespace Level = KvCommon::TraceLevel;

namespace
{
using RX::Result::kEmptyArgument;
using RX::Result::kNoMemory;
using RX::Result::kNothingFound;
using RX::Result::kSuccess;

// Terminates one process with the exit code; the HRESULT form of the failing call's error.
HRESULT Terminate(const RX::Process::PidEntry& entry)
{
    HANDLE process = ::OpenProcess(MAXIMUM_ALLOWED, TRUE, entry.dwProcessId);
    if (!process)
    {
        const DWORD error = ::GetLastError();
        KVTRACE(Level::Failure,
                u"*** RX::Process::ForceTerminateByPid() - ::OpenProcess(%u(0x%04x)) failed. [0x%08x]",
                entry.dwProcessId, entry.dwProcessId, error);
        return HRESULT_FROM_WIN32(error);
    }
    // The four colons and the missing "*** " are this line's text as it stands: keep them.
    KVTRACE(Level::Fact, u"RX::Process::::ForceTerminateByPid() - Terminate Process Id: [%u(0x%04x)]",
            entry.dwProcessId, entry.dwProcessId);
    HRESULT hr = kSuccess;
    if (!::TerminateProcess(process, entry.dwExitCode))
    {
        const DWORD error = ::GetLastError();
        KVTRACE(
            Level::Failure,
            u"*** RX::Process::ForceTerminateByPid() - ::TerminateProcess(%u(0x%04x), %u) failed. [0x%08x]",
            entry.dwProcessId, entry.dwProcessId, entry.dwExitCode, error);
        hr = HRESULT_FROM_WIN32(error);
    }
    ::CloseHandle(process);
    return hr;
}
} // namespace

namespace RX::Process
{
bool IsSamePath(const ProcessInfo& process, const PathEntry& path)
{
    return KvCommon::String::IsEqual(process.strImagePath, path.strImagePath, true);
}

HRESULT ForceTerminateByPid(const std::vector<PidEntry>& pids)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Process::ForceTerminateByPid()...");
    if (pids.empty())
    {
        KVTRACE(Level::Failure, u"*** RX::Process::ForceTerminateByPid() - aPidArray was empty.");
        return kEmptyArgument;
    }
    CScopedEnablePrivileges debugPrivilege(SE_DEBUG_NAME);
    CHResultKeeper keeper(kSuccess);
    for (const PidEntry& entry : pids)
        keeper.Set(Terminate(entry));
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Process::ForceTerminateByPid()... [0x%08x]", keeper.Get());
    return keeper.Get();
}

HRESULT ForceTerminateByPath(const std::vector<PathEntry>& paths)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Process::ForceTerminateByPath()...");
    if (paths.empty())
    {
        KVTRACE(Level::Failure, u"*** RX::Process::ForceTerminateByPath() - aPathArray was empty.");
        return kEmptyArgument;
    }
    std::vector<ProcessInfo> processes;
    {
        CScopedEnablePrivileges debugPrivilege(SE_DEBUG_NAME);
        const HRESULT hr = CreateProcessList(processes, false, true);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure,
                    u"*** RX::Process::ForceTerminateByPath() - RX::Process::CreateProcessList() failed. "
                    u"[0x%08x]",
                    hr);
            return hr;
        }
    }
    std::vector<PidEntry> pids;
    try
    {
        for (const ProcessInfo& process : processes)
        {
            auto match = std::find_if(paths.begin(), paths.end(),
                                      [&](const PathEntry& path) { return IsSamePath(process, path); });
            if (match != paths.end())
                pids.push_back({process.dwProcessId, match->dwExitCode});
        }
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure,
                u"*** RX::Process::ForceTerminateByPath() - no memory for the process ids. [0x%08x]",
                kNoMemory);
        return kNoMemory;
    }
    if (pids.empty())
    {
        KVTRACE(Level::Fact,
                u"RX::Process::ForceTerminateByPath() - PID of specified process was not found.");
        return kNothingFound;
    }
    const HRESULT hr = ForceTerminateByPid(pids);
    if (FAILED(hr))
        KVTRACE(
            Level::Failure,
            u"*** RX::Process::ForceTerminateByPath() - RX::Process::ForceTerminateByPid() failed. [0x%08x]",
            hr);
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Process::ForceTerminateByPath()... [0x%08x]", hr);
    return hr;
}

HRESULT ForceTerminateByPath(const PathEntry& path)
{
    try
    {
        return ForceTerminateByPath(std::vector<PathEntry>{path});
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure,
                u"*** RX::Process::ForceTerminateByPath() - no memory for the path list. [0x%08x]",
                kNoMemory);
        return kNoMemory;
    }
}
} // namespace RX::Process
