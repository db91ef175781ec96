// A framework program as the system's is built: the application object, a hidden frame whose
// message map handles one posted message, a message box, and the exit code from ExitInstance.
//
//     AfxProbe CODE     posts CODE (hex) as wParam, with lParam = CODE | 1 << 63; the handler
//                       asks "Exit with CODE?" (Yes/No) and ends with CODE for Yes, else 1
//     AfxProbe /fail    InitInstance fails after creating the window: exit code 0x80040201
#include <afxwin.h>
#include <afxcmn.h>
#include <afxdisp.h>

#include <wcrt.h>

namespace
{
constexpr WCHAR kClassName[] = u"AFX_PROBE_FRAME";
constexpr UINT kProbeMessage = WM_USER + 1;
constexpr LPARAM kHighBit = static_cast<LPARAM>(0x8000000000000000ull);

const AFX_STRING_RESOURCE kStrings[] = {
    {100, u"Exit with the code?"},
};
AFX_STRING_TABLE(kStrings);

class CProbeInfo : public CCommandLineInfo
{
public:
    void ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast) override
    {
        if (bFlag && _wcsicmp(pszParam, u"fail") == 0)
            m_bFail = TRUE;
        else if (!bFlag)
            m_dwCode = static_cast<DWORD>(wcstoul(pszParam, nullptr, 16));
    }
    BOOL m_bFail = FALSE;
    DWORD m_dwCode = 0;
};

class CProbeFrame : public CFrameWnd
{
    DECLARE_DYNAMIC(CProbeFrame)

protected:
    afx_msg LRESULT OnProbe(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CProbeApp : public CWinApp
{
public:
    BOOL InitInstance() override;
    int ExitInstance() override
    {
        CWinApp::ExitInstance();
        return static_cast<int>(m_dwExitCode);
    }
    DWORD m_dwExitCode = 0x80040201;
};

CProbeApp theApp;

IMPLEMENT_DYNAMIC(CProbeFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CProbeFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_MESSAGE(kProbeMessage, &CProbeFrame::OnProbe)
END_MESSAGE_MAP()

LRESULT CProbeFrame::OnProbe(WPARAM wParam, LPARAM lParam)
{
    theApp.m_dwExitCode = 1;
    CString question;
    if (lParam == (static_cast<LPARAM>(wParam) | kHighBit) && question.LoadString(100) &&
        MessageBoxW(nullptr, question, theApp.m_pszAppName, MB_YESNO | MB_ICONQUESTION) == IDYES)
        theApp.m_dwExitCode = static_cast<DWORD>(wParam);
    PostMessage(WM_CLOSE);
    return 0;
}

BOOL CProbeApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    if (!AfxOleInit())
        return FALSE;
    AfxEnableControlContainer();
    CProbeInfo info;
    ParseCommandLine(info);
    CProbeFrame* pFrame = new CProbeFrame;
    if (!pFrame)
        return FALSE;
    m_pMainWnd = pFrame;
    WNDCLASS wc{};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = kClassName;
    if (!AfxRegisterClass(&wc) ||
        !pFrame->CreateEx(0, kClassName, u"", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, 0))
        return FALSE;
    pFrame->ShowWindow(SW_HIDE);
    pFrame->UpdateWindow();
    if (info.m_bFail)
        return FALSE;
    return pFrame->PostMessage(kProbeMessage, info.m_dwCode, static_cast<LPARAM>(info.m_dwCode) | kHighBit);
}
} // namespace
