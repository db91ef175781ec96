// RegisterClassW, UnregisterClassW and GetClassInfoW: the window classes of this process.
#include <errhandlingapi.h>
#include <winuser.h>

#include "core/builtin_modules.h"
#include "windows/window_table.h"

using namespace winsim::windows;

ATOM RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass)
    {
        SetLastError(ERROR_NOACCESS);
        return 0;
    }
    if (!lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        !*lpWndClass->lpszClassName || lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM atom = 0;
    if (DWORD error = RegisterWindowClass(*lpWndClass, atom); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return 0;
    }
    return atom;
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    if (DWORD error = UnregisterWindowClass(lpClassName); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    if (!lpWndClass)
    {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    auto c = FindClass(lpClassName);
    if (!c)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The class name given back is the caller's own; a menu name given as a string is not
    // returned, as no pointer into the class table may leave it.
    *lpWndClass = c->registration;
    lpWndClass->lpszClassName = lpClassName;
    return TRUE;
}

WINSIM_EXPORT("user32.dll", RegisterClassW);
WINSIM_EXPORT("user32.dll", UnregisterClassW);
WINSIM_EXPORT("user32.dll", GetClassInfoW);
