// WaitForSingleObject, WaitForMultipleObjects and Sleep, on the machine's clock.
#include <synchapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/handles.h"
#include "kernel/clock.h"
#include "kernel/thread.h"
#include "kernel/wait.h"
#include "kernel/wake.h"

#include <thread>

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return winsim::kernel::WaitForHandles(&hHandle, 1, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    // The pseudo-handles of the current process and thread stand for no object here.
    for (DWORD i = 0; lpHandles && nCount <= MAXIMUM_WAIT_OBJECTS && i < nCount; ++i)
        if (lpHandles[i] == winsim::handles::CurrentProcessPseudo() ||
            lpHandles[i] == winsim::handles::CurrentThreadPseudo())
            return winsim::FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return winsim::kernel::WaitForHandles(lpHandles, nCount, bWaitAll != FALSE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0)
    {
        std::this_thread::yield();
        return;
    }
    // On the thread's wake signal, so that TerminateThread ends a sleeping thread.
    auto deadline = winsim::clock::DeadlineAfter(dwMilliseconds);
    while (!winsim::clock::Passed(deadline) && !winsim::kernel::TerminationRequested())
        winsim::kernel::WakeSignal::Current().WaitUntil(deadline);
    winsim::kernel::EndIfTerminated();
}

WINSIM_EXPORT("kernel32.dll", WaitForSingleObject);
WINSIM_EXPORT("kernel32.dll", WaitForMultipleObjects);
WINSIM_EXPORT("kernel32.dll", Sleep);
