// The thread functions of kernel32 and the runtime library's _beginthreadex.
#include <errhandlingapi.h>
#include <process.h>
#include <processthreadsapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/handles.h"
#include "kernel/thread.h"

#include <cerrno>

using winsim::kernel::Thread;

namespace
{
std::shared_ptr<Thread> ThreadOf(HANDLE handle)
{
    auto thread = winsim::handles::LookupAs<Thread>(handle);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

bool IsValidPriority(int priority)
{
    switch (priority)
    {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}
} // namespace

HANDLE GetCurrentThread()
{
    return winsim::handles::CurrentThreadPseudo();
}

DWORD GetCurrentThreadId()
{
    return winsim::kernel::CurrentThreadId();
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return winsim::kernel::CreateThreadHandle(lpStartAddress, lpParameter, dwStackSize,
                                              (dwCreationFlags & CREATE_SUSPENDED) != 0, lpThreadId);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, _beginthreadex_proc_type start_address, void* arglist,
                         unsigned initflag, unsigned* thrdaddr)
{
    if (!start_address)
    {
        errno = EINVAL;
        return 0;
    }
    DWORD id = 0;
    HANDLE handle = winsim::kernel::CreateThreadHandle(start_address, arglist, stack_size,
                                                       (initflag & CREATE_SUSPENDED) != 0, &id);
    if (!handle)
    {
        errno = EAGAIN;
        return 0;
    }
    if (thrdaddr)
        *thrdaddr = id;
    return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE hThread)
{
    auto thread = ThreadOf(hThread);
    if (!thread)
        return static_cast<DWORD>(-1);
    DWORD error = 0;
    DWORD previous = thread->Resume(error);
    if (previous == static_cast<DWORD>(-1))
        SetLastError(error);
    return previous;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    auto thread = ThreadOf(hThread);
    if (!thread)
        return FALSE;
    bool background = nPriority == THREAD_MODE_BACKGROUND_BEGIN || nPriority == THREAD_MODE_BACKGROUND_END;
    if (background ? thread != winsim::kernel::CurrentThreadObject() : !IsValidPriority(nPriority))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!background)
        thread->SetPriority(nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    auto thread = ThreadOf(hThread);
    return thread ? thread->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetThreadId(HANDLE Thread)
{
    auto thread = ThreadOf(Thread);
    return thread ? thread->Id() : 0;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode)
{
    ACCESS_MASK access = 0;
    auto thread = winsim::handles::LookupAs<Thread>(hThread, &access);
    if (!thread)
        return winsim::Fail(ERROR_INVALID_HANDLE);
    if (!(access & THREAD_TERMINATE))
        return winsim::Fail(ERROR_ACCESS_DENIED);
    thread->Terminate(dwExitCode);
    if (thread == winsim::kernel::CurrentThreadObject())
        winsim::kernel::EndIfTerminated();
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto thread = ThreadOf(hThread);
    if (!thread)
        return FALSE;
    if (!lpExitCode)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", GetCurrentThread);
WINSIM_EXPORT("kernel32.dll", GetCurrentThreadId);
WINSIM_EXPORT("kernel32.dll", CreateThread);
WINSIM_EXPORT("kernel32.dll", ResumeThread);
WINSIM_EXPORT("kernel32.dll", SetThreadPriority);
WINSIM_EXPORT("kernel32.dll", GetThreadPriority);
WINSIM_EXPORT("kernel32.dll", GetThreadId);
WINSIM_EXPORT("kernel32.dll", TerminateThread);
WINSIM_EXPORT("kernel32.dll", GetExitCodeThread);
