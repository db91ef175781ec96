// The status checks and the message box of the application object.
#include "RXMdCt.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "KvComn_SecurityAttributes.h"
#include "KvComn_Service.h"
#include "KvComn_TerminalService.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <vector>

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr DWORD kOsWindows2000OrLater = 20;
constexpr DWORD kOsWindows2000 = 2;
constexpr DWORD kStateActive = 0;       // WTSActive
constexpr DWORD kStateDisconnected = 4; // WTSDisconnected
} // namespace

HRESULT CRXMdCtApp::CheckTokenMembership(bool* pbIsMember, const DWORD* pdwWellKnownSidType)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::CheckTokenMembership()...");
    if (!pbIsMember || !pdwWellKnownSidType)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::CheckTokenMembership() - An argument was invalid.");
        return RX::Result::kEmptyArgument;
    }
    *pbIsMember = false;
    DWORD dwError = ERROR_SUCCESS;
    if (!KvCommon::AccessControl::CheckTokenMembership(*pbIsMember, *pdwWellKnownSidType, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::CheckTokenMembership() - KvCommon::AccessControl::CheckTokenMembership() failed. "
                u"[0x%08x]",
                dwError);
        *pbIsMember = false;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::CheckTokenMembership()...[%d]", *pbIsMember ? 1 : 0);
    return HRESULT_FROM_WIN32(dwError);
}

HRESULT CRXMdCtApp::CheckServiceExist(bool* pbExist, const std::u16string& strServiceName)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::CheckServiceExist()...");
    if (!pbExist)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::CheckServiceExist() - _pbExist was invalid.");
        return RX::Result::kEmptyArgument;
    }
    DWORD dwError = ERROR_SUCCESS;
    *pbExist = KvCommon::Service::Exist(strServiceName, &dwError);
    if (dwError != ERROR_SUCCESS)
    {
        *pbExist = false;
        if (dwError == ERROR_SERVICE_DOES_NOT_EXIST)
        {
            KVTRACE(Level::Fact, u"*** CRXMdCtApp::CheckServiceExist() - Specified Service does not exist. [%s]",
                    strServiceName.c_str());
            return RX::Result::kSuccess;
        }
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::CheckServiceExist() - KvCommon::Service::Exist() failed. [0x%08x]",
                dwError);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::CheckServiceExist()...[%d]", *pbExist ? 1 : 0);
    return HRESULT_FROM_WIN32(dwError);
}

HRESULT CRXMdCtApp::CheckUiInstanceExist(bool* pbExist)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::CheckUiInstanceExist()...");
    if (!pbExist)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::CheckUiInstanceExist() - _pbExist was invalid.");
        return RX::Result::kEmptyArgument;
    }
    DWORD dwLocalError = ERROR_SUCCESS, dwGlobalError = ERROR_SUCCESS;
    *pbExist = IsExistedRxUiInstanceLocal(&dwLocalError) || IsExistedRxUiInstanceGlobal(&dwGlobalError);
    // Only a mutex that cannot be there means "not running": none of the name, or an object of
    // another kind holding it (ERROR_INVALID_HANDLE). An open that failed otherwise leaves the
    // answer unknown.
    for (DWORD dwError : {dwLocalError, dwGlobalError})
        if (!*pbExist && dwError != ERROR_SUCCESS && dwError != ERROR_FILE_NOT_FOUND &&
            dwError != ERROR_INVALID_HANDLE)
        {
            KVTRACE(Level::Failure, u"*** CRXMdCtApp::CheckUiInstanceExist() - the mutex could not be tested. [0x%08x]",
                    dwError);
            return HRESULT_FROM_WIN32(dwError);
        }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::CheckUiInstanceExist()...[%d]", *pbExist ? 1 : 0);
    return RX::Result::kSuccess;
}

HRESULT CRXMdCtApp::QueryCountOfUserSession(ULONGLONG* pullCount)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::QueryCountOfUserSession()...");
    if (!pullCount)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::QueryCountOfUserSession() - _pullCount was invalid.");
        return RX::Result::kEmptyArgument;
    }
    *pullCount = 0;
    bool bLaterThan2000 = KvCommon::Platform::CheckOsType(kOsWindows2000OrLater);
    bool bWindows2000 = KvCommon::Platform::CheckOsType(kOsWindows2000);
    if (KvCommon::Platform::HasOsError())
    {
        DWORD dwError = KvCommon::Platform::GetLastOsError();
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::QueryCountOfUserSession() - KvCommon::Platform::CheckOsType() failed. [0x%08x]",
                dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    if (!bLaterThan2000)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::QueryCountOfUserSession() - Platform was not 2000 or later.");
        return RX::Result::kUnsupported;
    }
    if (bWindows2000)
    {
        KVTRACE(Level::Fact, u"*** CRXMdCtApp::QueryCountOfUserSession() - Platform was 2000 so that it does not "
                             u"support fast user switch.");
        *pullCount = 1;
        return RX::Result::kNotApplicable;
    }

    std::vector<DWORD> sessionIds;
    DWORD dwError = ERROR_SUCCESS;
    if (!KvCommon::TerminalService::GetSessionIds(sessionIds, false, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::QueryCountOfUserSession() - KvCommon::TerminalService::GetSessionIds() failed. "
                u"[0x%08x]",
                dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    HRESULT hr = RX::Result::kNotFound; // no user session listed
    for (DWORD dwSessionId : sessionIds)
    {
        DWORD dwState = kStateActive;
        if (!KvCommon::TerminalService::QuerySessionConnectState(dwState, dwSessionId, &dwError))
        {
            if (dwError != RPC_S_INVALID_BINDING)
            {
                hr = HRESULT_FROM_WIN32(dwError);
                KVTRACE(Level::Failure,
                        u"*** CRXMdCtApp::QueryCountOfUserSession() - "
                        u"KvCommon::TerminalService::QuerySessionConnectState() failed. [0x%08x]",
                        dwError);
                break;
            }
            KVTRACE(Level::Fact, u"*** CRXMdCtApp::QueryCountOfUserSession() - TerminalService was not running so "
                                 u"that this session is active.");
            dwState = kStateActive;
        }
        hr = S_OK;
        KVTRACE(Level::Fact, u"*** CRXMdCtApp::QueryCountOfUserSession() - Got session connect state. [%d][%d]",
                dwState, dwSessionId);
        if (dwState == kStateActive || dwState == kStateDisconnected)
            ++*pullCount;
        else // "backgrond" is the line's text as it stands
            KVTRACE(Level::Fact,
                    u"*** CRXMdCtApp::QueryCountOfUserSession() - Specified session was not active or backgrond. "
                    u"[%d][%d]",
                    dwState, dwSessionId);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::QueryCountOfUserSession()...[%d]",
            static_cast<int>(*pullCount));
    return hr;
}

HRESULT CRXMdCtApp::ShowMessageBox(ULONGLONG* pullPressed, HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption,
                                   UINT uType)
{
    if (!pullPressed)
        return RX::Result::kEmptyArgument;
    *pullPressed = 0;
    LPCWSTR pszBoxCaption = pszCaption && pszCaption[0] != u'\0' ? pszCaption : m_pszAppName;
    int nPressed = ::MessageBoxW(hWnd, pszText, pszBoxCaption, uType);
    *pullPressed = static_cast<ULONGLONG>(nPressed);
    return nPressed != 0 ? RX::Result::kSuccess : RX::Result::kFailed;
}
