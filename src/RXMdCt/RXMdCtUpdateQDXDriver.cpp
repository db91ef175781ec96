// The "UpdateQDXDriver" verb of the application object: the firewall's drivers reinstalled,
// and the fallback when they are gone and could not be brought back.
#include "RXMdCt.h"

#include "FirewallInstaller.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"
#include "StreamScanSwitchOffMark.h"
#include "TimeUtility.h"

#include <vector>

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;

// The verb's action runs as the framework message's handler and traces as it; only its
// failure lines carry the failure prefix.
#define FRAMEWORK_HANDLER u"CMainFrame::OnMessageAsFramework() - "
#define FRAMEWORK_HANDLER_FAILURE u"*** " FRAMEWORK_HANDLER

namespace
{
constexpr WCHAR kManagedModeUpdateKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ManagedMode\\Update";
constexpr WCHAR kStreamScanKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
// The managed-mode updater's code for a firewall-driver update that failed.
constexpr DWORD kUpdateErrorCode = 27;

// "Enable" of stream scanning, 1 when missing; a read that fails otherwise is logged and gives 1.
DWORD QueryStreamScanEnable()
{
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
    return dwEnable;
}

// "LastUpdateTimeOfEnable" stamped with the switch-off's time: false, logged, when it failed.
bool StampStreamScan(const FILETIME& ftTime)
{
    DWORD dwError = ERROR_SUCCESS;
    if (StoreFileTime(HKEY_LOCAL_MACHINE, kStreamScanKey, u"LastUpdateTimeOfEnable", ftTime, 0, &dwError))
        return true;
    KVTRACE(Level::Failure, u"*** CRXMdCtApp::DisableQDXStreamScan() - StoreFileTime() failed. [%s][%s][0x%08x]",
            kStreamScanKey, u"LastUpdateTimeOfEnable", dwError);
    return false;
}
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

HRESULT CRXMdCtApp::DisableQDXStreamScan(const FILETIME* pftTime, SwitchOffRecording* pRecording)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::DisableQDXStreamScan()...");
    LPCWSTR pszName = u"Enable";
    const DWORD dwEnable = QueryStreamScanEnable();
    if (dwEnable == 0)
    {
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
        return RX::Result::kNothingDone;
    }
    // From here the switch-off is owed its recording, until the record is committed.
    const FILETIME ftNow{};
    const FILETIME ftTime = pftTime ? *pftTime : ftNow;
    SwitchOffRecording recording;
    CStreamScanSwitchOffMark::Owe(ftTime, NewestDisableQDXStreamScanEventNumber(), recording);
    const DWORD dwOff = 0;
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValue(HKEY_LOCAL_MACHINE, kStreamScanKey, pszName, &dwOff, 0, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CRXMdCtApp::DisableQDXStreamScan() - KvCommon::Storage::Reg::StoreValue(%s, %s, 0) failed. "
                u"[0x%08x]",
                kStreamScanKey, pszName, dwError);
        if (recording.bMarked)
            CStreamScanSwitchOffMark::Withdraw(recording);
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
        return HRESULT_FROM_WIN32(dwError);
    }
    if (StampStreamScan(ftTime))
        CStreamScanSwitchOffMark::Done(recording, SwitchOffRecording::kStamp);
    if (pRecording)
        *pRecording = recording;
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::DisableQDXStreamScan()...");
    return RX::Result::kSuccess;
}

void CRXMdCtApp::RecordQDXStreamScanSwitchOff(SwitchOffRecording& recording, bool bResumed)
{
    if (recording.owed & SwitchOffRecording::kStamp)
        if (StampStreamScan(recording.time))
            CStreamScanSwitchOffMark::Done(recording, SwitchOffRecording::kStamp);
    if (recording.owed & SwitchOffRecording::kEvent)
    {
        bool bWritten = false;
        HRESULT hr = RX::Result::kSuccess;
        if (bResumed)
        {
            // The earlier run may have written it and ended before it could say so.
            hr = FindDisableQDXStreamScanEventLog(recording, bWritten);
        }
        if (SUCCEEDED(hr) && !bWritten)
            hr = WriteDisableQDXStreamScanEventLog(&recording.time);
        if (SUCCEEDED(hr))
            CStreamScanSwitchOffMark::Done(recording, SwitchOffRecording::kEvent);
    }
    if (recording.owed & SwitchOffRecording::kRecord)
    {
        // Without identifiers chosen for it, the record makes its own.
        const HRESULT hr = recording.logGuid.empty() ? SaveDisableQDXStreamScanEventToDB(&recording.time)
                                                     : SaveDisableQDXStreamScanEventToDB(recording);
        // A record of the earlier run that it committed already is refused as a duplicate.
        if (SUCCEEDED(hr) || (bResumed && hr == RX::Result::kConstraintViolated))
            CStreamScanSwitchOffMark::Done(recording, SwitchOffRecording::kRecord);
    }
}

void CRXMdCtApp::CompleteQDXStreamScanRecordings()
{
    std::vector<SwitchOffRecording> recordings;
    if (FAILED(CStreamScanSwitchOffMark::FindOwed(recordings)))
        return;
    for (SwitchOffRecording& recording : recordings)
    {
        KVTRACE(Level::Fact, u"CRXMdCtApp::CompleteQDXStreamScanRecordings() - owed: [0x%08x] time: [0x%08x%08x].",
                recording.owed, recording.time.dwHighDateTime, recording.time.dwLowDateTime);
        // Marked, but ended before the stamp: the switch-off happened only if "Enable" is 0.
        if ((recording.owed & SwitchOffRecording::kStamp) && QueryStreamScanEnable() != 0)
        {
            CStreamScanSwitchOffMark::Withdraw(recording);
            continue;
        }
        RecordQDXStreamScanSwitchOff(recording, true);
    }
}

HRESULT CRXMdCtApp::UpdateQDXDriverAction()
{
    bool bFallback = false;
    const HRESULT hr = UpdateQDXDriver(&bFallback);
    // On every road: a switch-off an earlier run did not finish recording is recorded now.
    CompleteQDXStreamScanRecordings();
    if (SUCCEEDED(hr))
    {
        KVTRACE(Level::Fact, FRAMEWORK_HANDLER u"::theApp.UpdateQDXDriver() succeeded. [0x%08x]", hr);
        return hr == RX::Result::kRestartNeeded ? hr : 0;
    }
    KVTRACE(Level::Failure, FRAMEWORK_HANDLER_FAILURE u"::theApp.UpdateQDXDriver() failed. [0x%08x]", hr);
    if (!bFallback)
        return hr;

    // The drivers are gone: tell the managed-mode updater and switch stream scanning off, in
    // this order; each step goes on after a failure of the one before.
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValue(HKEY_LOCAL_MACHINE, kManagedModeUpdateKey, u"ErrorCode", &kUpdateErrorCode, 0, &dwError))
        KVTRACE(Level::Failure, FRAMEWORK_HANDLER_FAILURE u"KvCommon::Storage::Reg::StoreValue() failed. [0x%08x][%s][%s]",
                dwError, kManagedModeUpdateKey, u"ErrorCode");
    FILETIME ftNow{};
    ::GetSystemTimeAsFileTime(&ftNow);
    SwitchOffRecording recording;
    const HRESULT hrDisable = DisableQDXStreamScan(&ftNow, &recording);
    if (FAILED(hrDisable))
        KVTRACE(Level::Failure, FRAMEWORK_HANDLER_FAILURE u"::theApp.DisableQDXStreamScan failed(). [0x%08x]", hrDisable);
    else if (hrDisable != RX::Result::kNothingDone)
        RecordQDXStreamScanSwitchOff(recording, false);
    return RX::Result::kUpdateFailed;
}
