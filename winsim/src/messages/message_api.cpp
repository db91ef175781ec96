// The message-queue functions of user32.
#include <errhandlingapi.h>
#include <synchapi.h>
#include <winuser.h>

#include "core/builtin_modules.h"
#include "kernel/thread.h"
#include "kernel/wait.h"
#include "messages/queue.h"

using winsim::messages::CurrentQueue;

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto queue = winsim::messages::QueueOf(idThread);
    if (!queue)
    {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG m{};
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    if (DWORD error = queue->Post(m); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int nExitCode)
{
    CurrentQueue()->PostQuit(nExitCode);
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg)
    {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    return CurrentQueue()->Peek(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg)
    {
        SetLastError(ERROR_NOACCESS);
        return -1;
    }
    auto queue = CurrentQueue();
    while (!queue->Peek(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
    {
        winsim::kernel::WaitLocal({queue.get()}, false, std::nullopt);
        winsim::kernel::EndIfTerminated();
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE; // no keyboard input reaches this machine, so nothing to translate
}

LRESULT DispatchMessageW(const MSG* lpMsg)
{
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    auto dispatcher = winsim::messages::GetWindowDispatcher();
    if (!dispatcher)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return dispatcher(*lpMsg);
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask)
{
    constexpr DWORD kPostedInput = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_SENDMESSAGE;
    std::shared_ptr<winsim::Waitable> queue;
    if (dwWakeMask & kPostedInput)
        queue = CurrentQueue();
    else
        CurrentQueue(); // the call gives the thread its queue all the same
    if (!queue && nCount == 0)
    {
        // Nothing that could ever wake the wait but its time-out.
        Sleep(dwMilliseconds);
        return WAIT_TIMEOUT;
    }
    return winsim::kernel::WaitForHandles(pHandles, nCount, fWaitAll != FALSE, dwMilliseconds, std::move(queue),
                                          MAXIMUM_WAIT_OBJECTS - 1);
}

WINSIM_EXPORT("user32.dll", PostThreadMessageW);
WINSIM_EXPORT("user32.dll", PostQuitMessage);
WINSIM_EXPORT("user32.dll", PeekMessageW);
WINSIM_EXPORT("user32.dll", GetMessageW);
WINSIM_EXPORT("user32.dll", TranslateMessage);
WINSIM_EXPORT("user32.dll", DispatchMessageW);
WINSIM_EXPORT("user32.dll", MsgWaitForMultipleObjects);
