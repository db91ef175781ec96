// PostMessageW, SendMessageW, DefWindowProcW, and the dispatch of a window's queued messages.
#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <winuser.h>

#include "core/builtin_modules.h"
#include "messages/queue.h"
#include "windows/procedure.h"

using namespace winsim::windows;

namespace
{
LRESULT DispatchToWindow(const MSG& message)
{
    return CallProcedure(message.hwnd, message.message, message.wParam, message.lParam);
}

const bool g_dispatcherSet = (winsim::messages::SetWindowDispatcher(&DispatchToWindow), true);
} // namespace

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
    auto window = ValidWindow(hWnd);
    if (!window)
        return FALSE;
    auto queue = winsim::messages::QueueOf(window->threadId);
    if (!queue)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE); // its thread has ended
        return FALSE;
    }
    MSG m{};
    m.hwnd = hWnd;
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

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto window = ValidWindow(hWnd);
    if (!window)
        return 0;
    if (window->threadId != GetCurrentThreadId())
    {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    return window->procedure(hWnd, Msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

WINSIM_EXPORT("user32.dll", PostMessageW);
WINSIM_EXPORT("user32.dll", SendMessageW);
WINSIM_EXPORT("user32.dll", DefWindowProcW);
