// Calling a window's procedure, and the checks that window functions share.
#pragma once

#include "windows/window_table.h"

namespace winsim::windows
{
// Calls the procedure of the window with the message; 0 with ERROR_INVALID_WINDOW_HANDLE when
// it is no window (any more).
LRESULT CallProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window, or nothing with ERROR_INVALID_WINDOW_HANDLE set.
std::optional<Window> ValidWindow(HWND hWnd);
} // namespace winsim::windows
