#include "window_map.h"

#include <map>

namespace winsim::afx
{
namespace
{
struct ThreadWindows
{
    std::map<HWND, CWnd*> permanent;
    CWnd* creating = nullptr;
    MSG current{};
};
thread_local ThreadWindows t_windows;
} // namespace

CWnd* Permanent(HWND hWnd)
{
    auto it = t_windows.permanent.find(hWnd);
    return it == t_windows.permanent.end() ? nullptr : it->second;
}

void Attach(HWND hWnd, CWnd* pWnd)
{
    t_windows.permanent[hWnd] = pWnd;
}

void Detach(HWND hWnd)
{
    t_windows.permanent.erase(hWnd);
}

void SetCreating(CWnd* pWnd)
{
    t_windows.creating = pWnd;
}

CWnd* TakeCreating()
{
    CWnd* pWnd = t_windows.creating;
    t_windows.creating = nullptr;
    return pWnd;
}

CurrentMessage::CurrentMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    : m_previous(t_windows.current)
{
    t_windows.current = MSG{};
    t_windows.current.hwnd = hWnd;
    t_windows.current.message = message;
    t_windows.current.wParam = wParam;
    t_windows.current.lParam = lParam;
}

CurrentMessage::~CurrentMessage()
{
    t_windows.current = m_previous;
}

const MSG& CurrentMessage::Get()
{
    return t_windows.current;
}
} // namespace winsim::afx
