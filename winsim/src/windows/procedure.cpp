#include "windows/procedure.h"

#include <errhandlingapi.h>

namespace winsim::windows
{
std::optional<Window> ValidWindow(HWND hWnd)
{
    auto window = hWnd ? LookupWindow(hWnd) : std::nullopt;
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

LRESULT CallProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = ValidWindow(hWnd);
    if (!window)
        return 0;
    return window->procedure(hWnd, message, wParam, lParam);
}
} // namespace winsim::windows
