// The entry of a framework program: AfxWinInit, InitInstance, Run, ExitInstance.
#include "afxapp.h"

#include "ole_state.h"

#include <string>

namespace
{
// The program file's name without its folder and extension.
std::u16string ProgramName()
{
    // A buffer of MAX_PATH, doubled while the path fills it, up to the longest path Windows
    // knows: a long image path is not cut, and a common one does not have a program's start
    // clear 64 KiB it never reads.
    constexpr size_t kLongestPath = 32768;
    std::u16string path(MAX_PATH, u'\0');
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size() || path.size() >= kLongestPath)
        {
            path.resize(length < path.size() ? length : 0);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}
} // namespace

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return FALSE;
    pApp->m_hInstance = hInstance ? hInstance : ::GetModuleHandleW(nullptr);
    pApp->m_commandLine = lpCmdLine ? lpCmdLine : u"";
    pApp->m_lpCmdLine = pApp->m_commandLine.data();
    pApp->m_nCmdShow = nCmdShow;
    pApp->m_exeName = ProgramName();
    pApp->m_pszExeName = pApp->m_exeName.c_str();
    if (!pApp->m_pszAppName)
    {
        pApp->m_appName = pApp->m_exeName;
        pApp->m_pszAppName = pApp->m_appName.c_str();
    }
    return TRUE;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;
    int code = 0;
    if (pApp->InitInstance())
    {
        code = pApp->Run();
    }
    else
    {
        if (CWnd* pMainWnd = pApp->m_pMainWnd)
        {
            if (pMainWnd->m_hWnd)
                pMainWnd->DestroyWindow(); // its WM_NCDESTROY lets the object go
            else
                pMainWnd->PostNcDestroy(); // never had a window: a frame deletes itself all the same
            pApp->m_pMainWnd = nullptr;
        }
        code = pApp->ExitInstance();
    }
    winsim::afx::LeaveOle();
    return code;
}
