#include "MainFrm.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RXMdCt.h"
#include "RX_CaseSensitive.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr WCHAR kMainServiceName[] = u"KVBXService";

// The value of the affirmative button of a box type's button set; 0 for a set without one.
ULONGLONG AffirmativeButton(UINT uType)
{
    static const ULONGLONG kAffirmative[] = {IDOK, IDOK, IDRETRY, IDYES, IDYES, IDRETRY, IDTRYAGAIN, 0};
    return kAffirmative[uType & 7];
}
} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_RXMDCT_FRAMEWORK, &CMainFrame::OnMessageAsFramework)
ON_MESSAGE(WM_RXMDCT_STATUS, &CMainFrame::OnMessageAsStatus)
ON_MESSAGE(WM_RXMDCT_MESSAGE, &CMainFrame::OnMessageAsMessage)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

void CMainFrame::EndAction(DWORD dwExitCode)
{
    theApp.SetExitCode(dwExitCode);
    PostMessage(WM_CLOSE);
}

LRESULT CMainFrame::OnMessageAsFramework(WPARAM wParam, LPARAM)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CMainFrame::OnMessageAsFramework()...");
    HRESULT hr = RX::Result::kUnsupported;
    switch (wParam)
    {
    case RXMDCT_FRAMEWORK_START:
        hr = theApp.StartFramework();
        if (hr < 0)
            KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsFramework() - ::theApp.StartFramework() failed. [0x%08x]",
                    hr);
        break;
    case RXMDCT_FRAMEWORK_STOP:
        hr = theApp.StopFramework();
        if (hr < 0)
            KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsFramework() - ::theApp.StopFramework() failed. [0x%08x]",
                    hr);
        break;
    case RXMDCT_FRAMEWORK_UPDATE_QDX:
        hr = theApp.UpdateQDXDriverAction();
        break;
    case RXMDCT_FRAMEWORK_UPDATE_ULVRA:
        hr = theApp.UpdateULVRADriver();
        if (hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** CMainFrame::OnMessageAsFramework() - ::theApp.UpdateULVRADriver() failed. [0x%08x]", hr);
        }
        else
        {
            KVTRACE(Level::Fact,
                    u"CMainFrame::OnMessageAsFramework() - ::theApp.UpdateULVRADriver() succeeded. [0x%08x]", hr);
            hr = hr == RX::Result::kRestartNeeded ? hr : 0;
        }
        break;
    default:
        KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsFramework() - Invalid _wParam[0x%08x] was specified.",
                static_cast<DWORD>(wParam));
        break;
    }
    EndAction(static_cast<DWORD>(hr));
    KVTRACE(Level::EnterLeave, u"[Leave] CMainFrame::OnMessageAsFramework()...");
    return 0;
}

LRESULT CMainFrame::OnMessageAsStatus(WPARAM wParam, LPARAM)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CMainFrame::OnMessageAsStatus()...");
    HRESULT hrExit = RX::Result::kUnsupported;
    bool bAnswer = false;
    ULONGLONG ullCount = 0;
    HRESULT hr = RX::Result::kSuccess;
    LPCWSTR pszFailure = nullptr; // the failure line of the check that ran
    switch (wParam)
    {
    case RXMDCT_STATUS_ADMIN:
    {
        DWORD dwSidType = WinBuiltinAdministratorsSid;
        hr = theApp.CheckTokenMembership(&bAnswer, &dwSidType);
        pszFailure = u"*** CMainFrame::OnMessageAsStatus() - ::theApp.CheckTokenMembership() failed. [0x%08x]";
        break;
    }
    case RXMDCT_STATUS_SERVICE:
        hr = theApp.CheckServiceExist(&bAnswer, kMainServiceName);
        pszFailure = u"*** CMainFrame::OnMessageAsStatus() - ::theApp.CheckServiceExist() failed. [0x%08x]";
        break;
    case RXMDCT_STATUS_UI_INSTANCE:
        hr = theApp.CheckUiInstanceExist(&bAnswer);
        pszFailure = u"*** CMainFrame::OnMessageAsStatus() - ::theApp.CheckUiInstanceExist() failed. [0x%08x]";
        break;
    case RXMDCT_STATUS_USER_SESSION:
        hr = theApp.QueryCountOfUserSession(&ullCount);
        bAnswer = ullCount == 1;
        pszFailure = u"*** CMainFrame::OnMessageAsStatus() - ::theApp.QueryCountOfUserSession() failed. [0x%08x]";
        break;
    case RXMDCT_STATUS_CASE_SENSITIVE:
    {
        std::u16string strFolder = GetInstalledFolder();
        KvCommon::String::AddBackslash(strFolder);
        hr = RX::Utility::CheckCaseSensitive(strFolder, &bAnswer, 0);
        if (hr < 0)
            KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsStatus() - CheckCaseSensitive() failed. [0x%08x]", hr);
        // The reverse sense of the other checks; a folder that could not be examined answers 0.
        hrExit = bAnswer ? 1 : 0;
        break;
    }
    default:
        KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsStatus() - Invalid _wParam[0x%08x] was specified.",
                static_cast<DWORD>(wParam));
        break;
    }
    if (pszFailure)
    {
        if (hr < 0)
        {
            KVTRACE(Level::Failure, pszFailure, hr);
            hrExit = hr;
        }
        else
        {
            hrExit = bAnswer ? 0 : 1;
        }
    }
    EndAction(static_cast<DWORD>(hrExit));
    KVTRACE(Level::EnterLeave, u"[Leave] CMainFrame::OnMessageAsStatus()...");
    return 0;
}

LRESULT CMainFrame::OnMessageAsMessage(WPARAM wParam, LPARAM lParam)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CMainFrame::OnMessageAsMessage()...");
    CString* ptszText = reinterpret_cast<CString*>(wParam);
    if (!ptszText)
    {
        KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsMessage() - ptszText was invalid.");
        EndAction(static_cast<DWORD>(RX::Result::kInvalidState));
        return 0;
    }
    UINT uType = static_cast<UINT>(lParam);
    ULONGLONG ullPressed = 0;
    HRESULT hr = theApp.ShowMessageBox(&ullPressed, nullptr, ptszText->GetString(),
                                       theApp.m_pszAppName, uType);
    delete ptszText;
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsMessage() - ::theApp.ShowMessageBox() failed. [0x%08x]", hr);
        EndAction(static_cast<DWORD>(hr));
        return 0;
    }
    ULONGLONG ullAffirmative = AffirmativeButton(uType);
    if (ullAffirmative == 0)
        KVTRACE(Level::Failure, u"*** CMainFrame::OnMessageAsMessage() - Specified Button Type was not supported. [0x%08x]",
                uType);
    EndAction(ullAffirmative != 0 && ullPressed == ullAffirmative ? 0 : 1);
    KVTRACE(Level::EnterLeave, u"[Leave] CMainFrame::OnMessageAsMessage()...");
    return 0;
}
