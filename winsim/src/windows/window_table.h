// The window classes and windows of this process. A window records its class, its procedure,
// the thread that owns it and its state; procedures are always called outside the table's
// lock, so that a procedure may create, destroy and send to windows itself.
#pragma once

#include <winuser.h>

#include <optional>
#include <string>
#include <vector>

namespace winsim::windows
{
struct WindowClass
{
    ATOM atom = 0;
    std::u16string name;
    WNDCLASSW registration{}; // without string pointers: the names are held below
    std::u16string menuName;  // a menu named by a string (one named by an id stays in registration)
};

struct Window
{
    HWND handle = nullptr;
    ATOM atom = 0;
    WNDPROC procedure = nullptr;
    DWORD threadId = 0;
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool destroying = false; // DestroyWindow has begun: no second destruction
};

// Classes. Register fails with the Windows error; the class name is copied.
DWORD RegisterWindowClass(const WNDCLASSW& registration, ATOM& atom);
DWORD UnregisterWindowClass(LPCWSTR nameOrAtom);
// A class by name or atom (MAKEINTATOM).
std::optional<WindowClass> FindClass(LPCWSTR nameOrAtom);

// Windows. Add gives the new window its handle.
HWND AddWindow(Window window);
std::optional<Window> LookupWindow(HWND handle);
// Marks the window as being destroyed; false when it is none or already being destroyed.
bool BeginDestroy(HWND handle);
void RemoveWindow(HWND handle);
void SetStyle(HWND handle, DWORD style);
// The children of a window, in creation order.
std::vector<HWND> ChildrenOf(HWND handle);
} // namespace winsim::windows
