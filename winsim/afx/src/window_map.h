// Which CWnd belongs to which window of the thread, the object whose window is being created,
// and the message each window procedure call is handling (for CWnd::Default).
#pragma once

#include "afxwnd.h"

namespace winsim::afx
{
CWnd* Permanent(HWND hWnd);
void Attach(HWND hWnd, CWnd* pWnd);
void Detach(HWND hWnd);

// The object that CreateEx is creating a window for, taken by the window's first message.
void SetCreating(CWnd* pWnd);
CWnd* TakeCreating();

// The message being handled on this thread, set for the length of one AfxWndProc call.
class CurrentMessage
{
public:
    CurrentMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~CurrentMessage();
    CurrentMessage(const CurrentMessage&) = delete;
    CurrentMessage& operator=(const CurrentMessage&) = delete;
    static const MSG& Get();

private:
    MSG m_previous;
};
} // namespace winsim::afx
