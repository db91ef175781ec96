#include "RXMdCt.h"

#include "KvComn_DebugLog.h"
#include "KvComn_StorageKey.h"
#include "MainFrm.h"
#include "RXMdCtCommandLineInfo.h"
#include "RXSuppSrvCtl.h"
#include "ULVRAServiceController.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <afxcmn.h>
#include <afxdisp.h>

namespace Level = KvCommon::TraceLevel;

#define INIT_INSTANCE u"*** CRXMdCtApp::InitInstance() - "

namespace
{
constexpr WCHAR kModuleName[] = u"RXMdCt";
constexpr WCHAR kDebugLogKey[] = u"Software\\Korvalenti\\Brindlex\\2\\DebugLog";
constexpr WCHAR kMutexName[] = u"UTILITY_MUTEX_NAME_MODULE_CONTROL";
constexpr WCHAR kWindowClassName[] = u"UTILITY_WINDOW_CLS_NAME_MODULE_CONTROL";
} // namespace

CRXMdCtApp theApp;

BEGIN_MESSAGE_MAP(CRXMdCtApp, CWinApp)
END_MESSAGE_MAP()

// The exit code starts as a failure: a run in which no handler stores its result must not
// read as success, "yes" or the affirmative button.
CRXMdCtApp::CRXMdCtApp() : m_MutexAction(INFINITE), m_dwExitCode(static_cast<DWORD>(RX::Result::kFailed)) {}

CRXMdCtApp::~CRXMdCtApp() = default;

void CRXMdCtApp::SetExitCode(const DWORD& dwExitCode)
{
    m_dwExitCode = dwExitCode;
}

DWORD CRXMdCtApp::GetExitCode() const
{
    return m_dwExitCode;
}

bool CRXMdCtApp::InitializeAtl()
{
    if (!AfxOleInit())
        return false;
    COleMessageFilter* pFilter = AfxOleGetMessageFilter();
    if (pFilter)
    {
        pFilter->EnableBusyDialog(FALSE);
        pFilter->EnableNotRespondingDialog(FALSE);
        pFilter->SetRetryReply(0xFFFFFFFF);
    }
    return true;
}

BOOL CRXMdCtApp::FailInstance(DWORD dwExitCode)
{
    SetExitCode(dwExitCode);
    return FALSE;
}

BOOL CRXMdCtApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    if (!InitializeAtl())
    {
        KVTRACE(Level::Failure, INIT_INSTANCE u"this->InitializeAtl() failed.");
        return FailInstance(static_cast<DWORD>(RX::Result::kFailed));
    }
    AfxEnableControlContainer();

    // Parsed before the debug log starts: the parser's lines come first.
    CRXMdCtCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    KvCommon::Storage::Key debugLogKey(HKEY_LOCAL_MACHINE, kDebugLogKey);
    KvCommon::InitializeDebugLog(GetInstalledFolder(), kModuleName, debugLogKey);
    KVTRACE(Level::Fact, u"*** %s was invoked.", kModuleName);
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::InitInstance()...");

    DWORD dwError = ERROR_SUCCESS;
    if (!m_MutexAction.CreateSingleGlobal(kMutexName, false, &dwError))
    {
        KVTRACE(Level::Failure, INIT_INSTANCE u"this->m_MutexAction.CreateSingleGlobal() failed. [0x%08x]", dwError);
        return FailInstance(static_cast<DWORD>(HRESULT_FROM_WIN32(dwError)));
    }

    CMainFrame* pFrame = new CMainFrame;
    if (!pFrame)
    {
        KVTRACE(Level::Failure, INIT_INSTANCE u"pFrame was invalid.");
        return FailInstance(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY)));
    }
    m_pMainWnd = pFrame;

    WNDCLASS wndClass{};
    wndClass.style = CS_BYTEALIGNWINDOW;
    wndClass.lpfnWndProc = AfxWndProc;
    wndClass.hInstance = AfxGetInstanceHandle();
    wndClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wndClass.lpszClassName = kWindowClassName;
    if (!AfxRegisterClass(&wndClass))
    {
        // These two start-up failures are written at the enter-and-leave level, not as failures:
        // intended, a log read at the failure level does not show them.
        KVTRACE(Level::EnterLeave, INIT_INSTANCE u"::AfxRegisterClass() failed.");
        return FailInstance(static_cast<DWORD>(RX::Result::kFailed));
    }
    if (!pFrame->CreateEx(0, kWindowClassName, u"", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, 0,
                          nullptr))
    {
        KVTRACE(Level::EnterLeave, INIT_INSTANCE u"pFrame->CreateEx() failed.");
        return FailInstance(static_cast<DWORD>(RX::Result::kFailed));
    }
    pFrame->ShowWindow(SW_HIDE);
    pFrame->UpdateWindow();

    UINT uiMessage = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (!cmdInfo.GetMessageParameters(&uiMessage, &wParam, &lParam))
    {
        KVTRACE(Level::Failure, INIT_INSTANCE u"cmdInfo.GetMessageParameters() failed.");
        return FailInstance(static_cast<DWORD>(RX::Result::kEmptyArgument));
    }
    if (!m_pMainWnd->PostMessage(uiMessage, wParam, lParam))
    {
        KVTRACE(Level::Failure, INIT_INSTANCE u"this->m_pMainWnd->PostMessage() failed.");
        if (uiMessage == WM_RXMDCT_MESSAGE)
            delete reinterpret_cast<CString*>(wParam); // no handler will get it
        return FailInstance(static_cast<DWORD>(RX::Result::kFailed));
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::InitInstance()...");
    return TRUE;
}

int CRXMdCtApp::ExitInstance()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::ExitInstance()...");
    DWORD dwError = ERROR_SUCCESS;
    if (!m_MutexAction.Close(&dwError))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::ExitInstance() - this->m_MutexAction.Close() failed. [0x%08x]",
                dwError);
    if (int nResult = CWinApp::ExitInstance())
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::ExitInstance() - CWinApp::ExitInstance() failed. [0x%08x]", nResult);
    DWORD dwExitCode = GetExitCode();
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::ExitInstance()...[0x%08x]", dwExitCode);
    KVTRACE(Level::Fact, u"*** %s was terminated.", kModuleName);
    KvCommon::UninitializeDebugLog();
    return static_cast<int>(dwExitCode);
}

HRESULT CRXMdCtApp::StartFramework()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::StartFramework()...");
    HRESULT hr = CRXSuppSrvCtl::GetInstance()->StartSrv(true);
    if (hr < 0)
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::StartFramework() - CRXSuppSrvCtl::StartSrv() failed. [0x%08x]", hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::StartFramework()...[0x%08x]", hr);
    return hr;
}

HRESULT CRXMdCtApp::StopFramework()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::StopFramework()...");
    CRXSuppSrvCtl* pSrvCtl = CRXSuppSrvCtl::GetInstance();
    HRESULT hr = pSrvCtl->ExcludeProcess();
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::StopFramework() - CRXSuppSrvCtl::ExcludeProcess() failed. [0x%08x]",
                hr);
        return hr;
    }
    hr = pSrvCtl->StopSrv(true);
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::StopFramework() - CRXSuppSrvCtl::StopSrv() failed. [0x%08x]", hr);
        return hr;
    }
    hr = pSrvCtl->WaitSrvUntilStop();
    if (hr != RX::Result::kSuccess)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::StopFramework() - CRXSuppSrvCtl::WaitSrvUntilStop() failed. [0x%08x]",
                hr);
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::StopFramework()...");
    return hr;
}

HRESULT CRXMdCtApp::UpdateULVRADriver()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::UpdateULVRADriver()...");
    constexpr DWORD kDriverType = 2;
    CULVRAServiceController controller;
    HRESULT hr = controller.Initialize();
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - CULVRAServiceController::Initialize() failed. [0x%08x]", hr);
        // A machine without an installation folder is not set up: said as such.
        return hr == RX::Result::kEmptyArgument ? hr : RX::Result::kFailed;
    }
    hr = CULVRAServiceController::BackupRegistrySettings();
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - ULVRAServiceController::BackupRegistrySettings() failed. "
                u"[0x%08x]",
                hr);
        return RX::Result::kFailed;
    }
    hr = controller.UninstallService(); // 0x00040202, nothing installed, goes on
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - CULVRAServiceController::UninstallService() failed. [0x%08x]",
                hr);
        return RX::Result::kFailed;
    }
    hr = controller.InstallService();
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - CULVRAServiceController::InstallService() failed. [0x%08x]", hr);
        return RX::Result::kUpdateFailed;
    }
    hr = CULVRAServiceController::RestoreRegistrySettings();
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - ULVRAServiceController::RestoreRegistrySettings() failed. "
                u"[0x%08x]",
                hr);
        return RX::Result::kFailed;
    }
    hr = controller.StartService(kDriverType);
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::UpdateULVRADriver() - CULVRAServiceController::StartService() failed. [0x%08x]", hr);
        return RX::Result::kRestartNeeded;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::UpdateULVRADriver()...");
    return RX::Result::kSuccess;
}
