// Windows of the framework: CWnd, attached to one window handle, and CFrameWnd, the frame a
// program makes its main window.
//
// A window created through CWnd::CreateEx gets its messages through AfxWndProc, which must
// be the window procedure of its class (AfxRegisterClass a WNDCLASS whose lpfnWndProc is
// AfxWndProc). AfxWndProc routes each message through the object's message map; messages no
// map names go to DefWindowProc.
//
// The end of a frame: WM_CLOSE destroys the window; WM_NCDESTROY detaches the object, posts
// WM_QUIT (code 0) when the window is the application's main window, and deletes the
// frame object, which must therefore be made with new.
#pragma once

#include "afxmsgmap.h"

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct CCreateContext; // documents and views are not part of this framework

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)

public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    // A window still attached is destroyed with its object.
    ~CWnd() override;

    // The object attached to a window of this thread, or null.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Creates the window and attaches this object to it before its first message. FALSE when
    // the object has a window already, when CreateWindowExW fails, or when the machine's fault
    // "CWnd::CreateEx" is set.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                          int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                          LPVOID lpParam = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    BOOL IsWindowVisible() const;
    // PostMessageW to this window; FALSE also when the machine's fault "CWnd::PostMessage" is set.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    // Every message of the window: the message map, else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE with the handler's result when the message map has the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY, when the object is no longer attached. Nothing for a CWnd.
    virtual void PostNcDestroy();
    // DefWindowProc for the message being handled.
    LRESULT Default();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend int AFXAPI AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);
    void Attach(HWND hWnd);
    void Detach();
};

class CFrameWnd : public CWnd
{
    DECLARE_DYNAMIC(CFrameWnd)

public:
    // Lets the system choose position and size.
    static const CRect rectDefault;

    CFrameWnd() = default;

    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCWSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

protected:
    // Deletes the frame object.
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()
};
