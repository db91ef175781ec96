// The process functions of kernel32: creating, opening, ending and asking about processes.
#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>
#include <winuser.h>

#include "client/server_connection.h"
#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/process_context.h"
#include "kernel/process_object.h"
#include "kernel/waitable.h"
#include "process/process_access.h"
#include "process/process_table.h"
#include "process/spawn.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <unistd.h>

using winsim::Fail;
using winsim::FailWith;
using winsim::kernel::ProcessRef;
using winsim::kernel::RemoteProcess;

namespace
{
// The first thread of a process started here: waiting for it waits for the process.
class ChildThread : public winsim::Waitable
{
public:
    explicit ChildThread(std::shared_ptr<RemoteProcess> process) : m_process(std::move(process)) {}
    const char* TypeName() const override { return "Thread"; }
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t ServerHandle() const override { return m_process->ServerHandle(); }

private:
    std::shared_ptr<RemoteProcess> m_process;
};

// The process behind a handle opened with one of the rights; null with the last error set.
std::shared_ptr<ProcessRef> ProcessWith(HANDLE handle, ACCESS_MASK rights)
{
    ACCESS_MASK access = 0;
    auto process = winsim::handles::LookupAs<ProcessRef>(handle, &access);
    if (!process)
        SetLastError(ERROR_INVALID_HANDLE);
    else if (!(access & rights))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        process.reset();
    }
    return process;
}

bool IsSelf(const ProcessRef& process)
{
    return process.Pid() == static_cast<uint32_t>(winsim::process::Current().pid);
}

// Gives the exit code to the process table before the process goes, so that the full 32
// bits reach GetExitCodeProcess (a process started from the host shell that never spoke to
// the server has nobody to tell).
void ReportExit(UINT exitCode)
{
    if (!winsim::client::IsAttached() && !winsim::process::Current().startedInMachine)
        return;
    winsim::client::CallAnywhere(winsim::server::ReportExitRequest{exitCode});
}
} // namespace

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation)
{
    if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine))
        return Fail(ERROR_INVALID_PARAMETER);
    // A failure leaves no handles behind for a caller that closes them regardless.
    *lpProcessInformation = PROCESS_INFORMATION{};
    if (dwCreationFlags & CREATE_SUSPENDED)
        return Fail(ERROR_NOT_SUPPORTED);
    winsim::process::SpawnRequest request;
    request.applicationName = lpApplicationName ? lpApplicationName : u"";
    request.commandLine = lpCommandLine ? lpCommandLine : u"";
    request.currentDirectory = lpCurrentDirectory ? lpCurrentDirectory : u"";
    request.environment = lpEnvironment;
    request.unicodeEnvironment = (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0;
    request.newProcessGroup = (dwCreationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW))
        request.showWindow = lpStartupInfo->wShowWindow;
    winsim::process::Spawned spawned;
    if (DWORD error = winsim::process::Spawn(request, spawned); error != ERROR_SUCCESS)
        return Fail(error);
    auto process = winsim::handles::LookupAs<RemoteProcess>(spawned.process);
    lpProcessInformation->hProcess = spawned.process;
    lpProcessInformation->hThread = winsim::handles::Insert(std::make_shared<ChildThread>(process), THREAD_ALL_ACCESS);
    lpProcessInformation->dwProcessId = spawned.pid;
    lpProcessInformation->dwThreadId = spawned.pid;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId)
{
    if (dwProcessId == 0)
        return FailWith(ERROR_INVALID_PARAMETER, nullptr);
    if (dwProcessId == 4)
        return FailWith(ERROR_ACCESS_DENIED, nullptr);
    winsim::server::OpenProcessReply reply;
    DWORD error = winsim::client::CallAnywhere(winsim::server::OpenProcessRequest{dwProcessId}, reply);
    if (error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    auto process = std::make_shared<RemoteProcess>(reply.handle, dwProcessId);
    ACCESS_MASK granted = 0;
    if (DWORD denied = winsim::process::CheckProcessAccess(reply.record, dwDesiredAccess, granted);
        denied != ERROR_SUCCESS)
        return FailWith(denied, nullptr);
    return winsim::handles::Insert(std::move(process), granted);
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto process = ProcessWith(hProcess, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
    if (!process)
        return FALSE;
    if (!lpExitCode)
        return Fail(ERROR_INVALID_PARAMETER);
    auto remote = std::dynamic_pointer_cast<RemoteProcess>(process);
    if (!remote || IsSelf(*remote))
    {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    winsim::server::ExitCodeReply reply;
    if (DWORD error = remote->Handle().Call(winsim::server::ExitCodeRequest{}, reply); error != ERROR_SUCCESS)
        return Fail(error);
    *lpExitCode = reply.exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto process = ProcessWith(hProcess, PROCESS_TERMINATE);
    if (!process)
        return FALSE;
    auto remote = std::dynamic_pointer_cast<RemoteProcess>(process);
    if (!remote || IsSelf(*remote))
    {
        ReportExit(uExitCode);
        _exit(static_cast<int>(uExitCode & 0xFF)); // at once, as Windows ends it
    }
    winsim::server::TerminateRequest terminate;
    terminate.exitCode = uExitCode;
    if (DWORD error = remote->Handle().Call(terminate); error != ERROR_SUCCESS)
        return Fail(error);
    return TRUE;
}

// The host's exit() would end the calling thread's own storage (its thread record, its
// connection to the server) before the static destructors that may still wait, lock and
// close handles on that thread. So the static destructors of the program and of its
// libraries run here first, on a thread that still works; the process then ends without
// tearing anything down, and its threads and connections go with it.
void ExitProcess(UINT uExitCode)
{
    static std::atomic<DWORD> endingThread{0};
    static std::atomic<UINT> endingCode{0};
    const DWORD self = GetCurrentThreadId();
    DWORD ending = 0;
    if (!endingThread.compare_exchange_strong(ending, self))
    {
        if (ending == self) // from a static destructor: the end has begun, nothing more runs
        {
            std::fflush(nullptr);
            _exit(static_cast<int>(endingCode.load() & 0xFF));
        }
        // Another thread ends the process: this one ends as a thread the end terminates.
        TerminateThread(GetCurrentThread(), uExitCode);
        for (;;)
            pause();
    }
    endingCode = uExitCode;
    ReportExit(uExitCode);
    abi::__cxa_finalize(nullptr); // every static destructor and library clean-up, in exit()'s order
    std::fflush(nullptr);
    _exit(static_cast<int>(uExitCode & 0xFF));
}

DWORD GetProcessId(HANDLE Process)
{
    auto process = winsim::handles::LookupAs<ProcessRef>(Process);
    if (!process)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return process->Pid();
}

BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId)
{
    if (!pSessionId)
        return Fail(ERROR_INVALID_PARAMETER);
    if (dwProcessId == 0 || dwProcessId == 4)
    {
        *pSessionId = 0;
        return TRUE;
    }
    winsim::server::ProcessRecord record;
    if (DWORD error = winsim::process::RecordOfPid(dwProcessId, record); error != ERROR_SUCCESS)
        return Fail(error);
    *pSessionId = record.identity.sessionId;
    return TRUE;
}

LPWSTR GetCommandLineW()
{
    static std::u16string* line = new std::u16string(winsim::process::Current().commandLine);
    return line->data();
}

void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo)
{
    if (!lpStartupInfo)
        return;
    *lpStartupInfo = STARTUPINFOW{};
    lpStartupInfo->cb = sizeof(STARTUPINFOW);
    auto show = winsim::process::Current().showWindow;
    if (show != SW_SHOWDEFAULT)
    {
        lpStartupInfo->dwFlags = STARTF_USESHOWWINDOW;
        lpStartupInfo->wShowWindow = static_cast<WORD>(show);
    }
}

WINSIM_EXPORT("kernel32.dll", CreateProcessW);
WINSIM_EXPORT("kernel32.dll", OpenProcess);
WINSIM_EXPORT("kernel32.dll", GetExitCodeProcess);
WINSIM_EXPORT("kernel32.dll", TerminateProcess);
WINSIM_EXPORT("kernel32.dll", ExitProcess);
WINSIM_EXPORT("kernel32.dll", GetProcessId);
WINSIM_EXPORT("kernel32.dll", ProcessIdToSessionId);
WINSIM_EXPORT("kernel32.dll", GetCommandLineW);
WINSIM_EXPORT("kernel32.dll", GetStartupInfoW);
