// CreateWindowExW, DestroyWindow and the state of a window: visibility, owner thread.
#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <winuser.h>

#include "core/builtin_modules.h"
#include "messages/queue.h"
#include "windows/procedure.h"

using namespace winsim::windows;

namespace
{
// Destroys a window whose creation its procedure refused.
void DiscardCreated(HWND hWnd, bool created)
{
    if (created)
    {
        DestroyWindow(hWnd);
        return;
    }
    // WM_NCCREATE refused: the window never existed for its procedure beyond that.
    BeginDestroy(hWnd);
    CallProcedure(hWnd, WM_NCDESTROY, 0, 0);
    RemoveWindow(hWnd);
}
} // namespace

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam)
{
    auto windowClass = FindClass(lpClassName);
    if (!windowClass)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (hWndParent && !ValidWindow(hWndParent))
        return nullptr;
    winsim::messages::CurrentQueue(); // the window's messages go to its thread's queue

    Window window;
    window.atom = windowClass->atom;
    window.procedure = windowClass->registration.lpfnWndProc;
    window.threadId = GetCurrentThreadId();
    window.parent = hWndParent;
    window.style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    window.exStyle = dwExStyle;
    HWND hWnd = AddWindow(window);

    CREATESTRUCTW create{};
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = hMenu;
    create.hwndParent = hWndParent;
    create.cy = nHeight;
    create.cx = nWidth;
    create.y = Y;
    create.x = X;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpWindowName;
    create.lpszClass = lpClassName;
    create.dwExStyle = dwExStyle;
    auto createParam = reinterpret_cast<LPARAM>(&create);
    if (!CallProcedure(hWnd, WM_NCCREATE, 0, createParam))
    {
        DiscardCreated(hWnd, false);
        return nullptr;
    }
    if (CallProcedure(hWnd, WM_CREATE, 0, createParam) == -1)
    {
        DiscardCreated(hWnd, true);
        return nullptr;
    }
    if ((dwStyle & WS_VISIBLE) && IsWindow(hWnd))
        ShowWindow(hWnd, SW_SHOW);
    return IsWindow(hWnd) ? hWnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd)
{
    auto window = ValidWindow(hWnd);
    if (!window)
        return FALSE;
    if (window->threadId != GetCurrentThreadId())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!BeginDestroy(hWnd))
        return TRUE; // its destruction is under way already
    CallProcedure(hWnd, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(hWnd))
        DestroyWindow(child);
    CallProcedure(hWnd, WM_NCDESTROY, 0, 0);
    RemoveWindow(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    return hWnd && LookupWindow(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    auto window = hWnd ? LookupWindow(hWnd) : std::nullopt;
    return window && (window->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    auto window = ValidWindow(hWnd);
    if (!window)
        return FALSE;
    bool wasVisible = (window->style & WS_VISIBLE) != 0;
    bool visible = nCmdShow != SW_HIDE;
    if (visible != wasVisible)
    {
        DWORD style =
            visible ? (window->style | WS_VISIBLE) : (window->style & ~static_cast<DWORD>(WS_VISIBLE));
        SetStyle(hWnd, style);
        CallProcedure(hWnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd)
{
    return ValidWindow(hWnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    auto window = ValidWindow(hWnd);
    if (!window)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    return window->threadId;
}

WINSIM_EXPORT("user32.dll", CreateWindowExW);
WINSIM_EXPORT("user32.dll", DestroyWindow);
WINSIM_EXPORT("user32.dll", IsWindow);
WINSIM_EXPORT("user32.dll", IsWindowVisible);
WINSIM_EXPORT("user32.dll", ShowWindow);
WINSIM_EXPORT("user32.dll", UpdateWindow);
WINSIM_EXPORT("user32.dll", GetWindowThreadProcessId);
