// The "UpdateQDXDriver" verb of the application object: the firewall's drivers reinstalled,
// and the fallback when they are gone and could not be brought back.
#include "RXMdCt.h"

#include "FirewallInstaller.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"
#include "TimeUtility.h"

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;

// The verb's action runs as the framework message's handler and traces as it.
#define FRAMEWORK_HANDLER u"*** CMainFrame::OnMessageAsFramework() - "

namespace
{
constexpr WCHAR kManagedModeUpdateKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ManagedMode\\Update";
constexpr WCHAR kStreamScanKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
// The managed-mode updater's code for a firewall-driver update that failed.
constexpr DWORD kUpdateErrorCode = 27;
} // namespace

HRESULT CRXMdCtApp::UpdateQDXDriver(bool* pbFallback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::UpdateQDXDriver()...");
    std::u16string strFolder = GetInstalledFolder();
    KvCommon::String::AddBackslash(strFolder);
    KvPfwInstallParam param;
    param.ModulePath = strFolder;
    param.DriverSrcPath = strFolder + u"Drivers";

    CKvPfwInstaller cInstaller(strFolder, param);
    HRESULT hr = cInstaller.Initialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::UpdateQDXDriver() - cInstaller.Initialize() failed. [0x%08x]", hr);
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::UpdateQDXDriver()...");
        return hr;
    }
    hr = cInstaller.UpdateDriver(pbFallback);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::UpdateQDXDriver() - installer.UpdateDriver() failed. [0x%08x]", hr);
    cInstaller.Uninitialize();
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::UpdateQDXDriver()...");
    return hr;
}

HRESULT CRXMdCtApp::DisableQDXStreamScan(const FILETIME* pftTime)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::DisableQDXStreamScan()...");
    LPCWSTR pszName = u"Enable";
    const DWORD dwDefault = 1;
    DWORD dwError = ERROR_SUCCESS;
    const DWORD dwEnable = Reg::QueryValue(HKEY_LOCAL_MACHINE, kStreamScanKey, pszName, &dwDefault, 0, &dwError);
    // The doubled parenthesis is the line's text as it stands.
    if (dwError != ERROR_SUCCESS && dwError != ERROR_FILE_NOT_FOUND && dwError != ERROR_PATH_NOT_FOUND)
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::DisableQDXStreamScan(() - KvCommon::Storage::Reg::QueryValue() failed. "
                u"[%s][%s][0x%08x]",
                kStreamScanKey, pszName, dwError);
    KVTRACE(Level::Fact, u"CRXMdCtApp::DisableQDXStreamScan() - [%s][%s][%u]", kStreamScanKey, pszName, dwEnable);
    if (dwEnable == 0)
    {
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
        return RX::Result::kNothingDone;
    }
    const DWORD dwOff = 0;
    if (!Reg::StoreValue(HKEY_LOCAL_MACHINE, kStreamScanKey, pszName, &dwOff, 0, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::DisableQDXStreamScan() - KvCommon::Storage::Reg::StoreValue(%s, %s, 0) failed. "
                u"[0x%08x]",
                kStreamScanKey, pszName, dwError);
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
        return HRESULT_FROM_WIN32(dwError);
    }
    const FILETIME ftNow{};
    if (!StoreFileTime(HKEY_LOCAL_MACHINE, kStreamScanKey, u"LastUpdateTimeOfEnable", pftTime ? *pftTime : ftNow, 0,
                       &dwError))
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::DisableQDXStreamScan() - StoreFileTime() failed. [%s][%s][0x%08x]", kStreamScanKey,
                u"LastUpdateTimeOfEnable", dwError);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
    return RX::Result::kSuccess;
}

HRESULT CRXMdCtApp::UpdateQDXDriverAction()
{
    bool bFallback = false;
    const HRESULT hr = UpdateQDXDriver(&bFallback);
    if (SUCCEEDED(hr))
    {
        KVTRACE(Level::Fact, FRAMEWORK_HANDLER u"::theApp.UpdateQDXDriver() succeeded. [0x%08x]", hr);
        return hr == RX::Result::kRestartNeeded ? hr : 0;
    }
    KVTRACE(Level::Failure, FRAMEWORK_HANDLER u"::theApp.UpdateQDXDriver() failed. [0x%08x]", hr);
    if (!bFallback)
        return hr;

    // The drivers are gone: tell the managed-mode updater and switch stream scanning off, in
    // this order; each step goes on after a failure of the one before.
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValue(HKEY_LOCAL_MACHINE, kManagedModeUpdateKey, u"ErrorCode", &kUpdateErrorCode, 0, &dwError))
        KVTRACE(Level::Failure, FRAMEWORK_HANDLER u"KvCommon::Storage::Reg::StoreValue() failed. [0x%08x][%s][%s]", dwError,
                kManagedModeUpdateKey, u"ErrorCode");
    FILETIME ftNow{};
    ::GetSystemTimeAsFileTime(&ftNow);
    const HRESULT hrDisable = DisableQDXStreamScan(&ftNow);
    if (FAILED(hrDisable))
        KVTRACE(Level::Failure, FRAMEWORK_HANDLER u"::theApp.DisableQDXStreamScan failed(). [0x%08x]", hrDisable);
    else if (hrDisable != RX::Result::kNothingDone)
    {
        WriteDisableQDXStreamScanEventLog(&ftNow);
        SaveDisableQDXStreamScanEventToDB(&ftNow);
    }
    return RX::Result::kUpdateFailed;
}
