// The application object and what starts it.
//
// A framework program defines one global object of a class derived from CWinApp (theApp) and
// links winsim_afx, whose wWinMain is the program's entry. The entry (AfxWinMain):
//  1. initialises the framework: m_hInstance, m_lpCmdLine, m_nCmdShow and, when the
//     application was constructed without a name, m_pszAppName = the program file's name
//     without its extension ("RXMdCt" for ...\RXMdCt.exe);
//  2. calls InitInstance. FALSE: destroys the main window if there is one and returns
//     ExitInstance's value;
//  3. otherwise calls Run, the message loop, which ends with WM_QUIT and returns
//     ExitInstance's value.
// That value is the process exit code, all 32 bits of it.
#pragma once

#include "afxstr.h"
#include "afxwnd.h"

#include <string>

// The framework's record of the command line, filled argument by argument by
// CWinApp::ParseCommandLine through ParseParam. A program derives from it to read its own
// arguments.
class CCommandLineInfo : public CObject
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;

    CCommandLineInfo() = default;

    // One argument: pszParam without its leading "/" or "-" when bFlag; bLast for the last
    // argument. The framework's own reading: the flags "Embedding" and "Automation" (any
    // case), and the first plain argument as the file to open.
    virtual void ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast);
};

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)

public:
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance();
    // The message loop: gets and dispatches messages until WM_QUIT, then returns ExitInstance().
    virtual int Run();
    // The quit code of the message loop (0 when it never ran).
    virtual int ExitInstance();

protected:
    MSG m_msgCur{};
};

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)

public:
    // The first application object constructed is the process's (AfxGetApp).
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;

    // Splits the process's command line by the Windows rules and gives each argument after
    // the program's name to rCmdInfo.ParseParam: an argument starting with "/" or "-" is a
    // flag, passed without that character.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

    BOOL InitInstance() override;
    // Posts WM_QUIT at once when InitInstance left no main window, then runs the loop.
    int Run() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    friend BOOL AFXAPI AfxWinInit(HINSTANCE, HINSTANCE, LPWSTR, int);
    std::u16string m_appName;
    std::u16string m_exeName;
    std::u16string m_commandLine;
};

CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module that holds the program's string table (see afxstr.h).
HINSTANCE AFXAPI AfxGetResourceHandle();

// Step 1 of the entry, for the application object: FALSE when there is none.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// Registers the class unless a class of its name exists already (TRUE then too). FALSE with
// the error of RegisterClassW, or when the machine's fault "AfxRegisterClass" is set.
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
