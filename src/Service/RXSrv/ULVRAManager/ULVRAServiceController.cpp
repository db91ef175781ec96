#include "ULVRAServiceController.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_Service.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <string>
#include <vector>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
struct KeptKey
{
    LPCWSTR pszEngineKey;
    LPCWSTR pszBackupKey;
    LPCWSTR pszService; // the service the engine key belongs to, if any
};

// The engine's keys kept across the reinstall, in the order they are processed.
constexpr KeptKey kKeptKeys[] = {
    {u"SOFTWARE\\Korvalenti\\ULVRA", u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\ULVRA", nullptr},
    {u"SYSTEM\\CurrentControlSet\\Services\\KVBMServer\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\KVBMServer\\Parameters", u"KVBMServer"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvcomm\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvcomm\\Parameters", u"kvcomm"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvactmon\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvactmon\\Parameters", u"kvactmon"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvevtmgr\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvevtmgr\\Parameters", u"kvevtmgr"},
};

constexpr WCHAR kSetupLibrary[] = u"kvengdrv.dll";
constexpr WCHAR kServiceProgram[] = u"KVBMSRV.exe";
constexpr WCHAR kDriversFolder[] = u"Drivers";
constexpr DWORD kEngineService = 1;
constexpr DWORD kConfigureMode = 0;

// The installation folder, read afresh, with a trailing backslash; empty when none is
// registered.
std::u16string InstalledFolder()
{
    std::u16string strFolder = GetInstalledFolder();
    if (!strFolder.empty())
        KvCommon::String::AddBackslash(strFolder);
    return strFolder;
}

// The backup's marker, a value of the backup key itself: 1 from the moment a step that may
// take the engine's settings away begins (the uninstall, the install), which is always after
// the backup is complete; 0 once all five rows are restored. While it is 1 the backup is the
// only sure copy of the engine's settings (the engine keys may be gone or fresh), so no run
// replaces it; a run that ends before such a step leaves it as it found it.
constexpr WCHAR kBackupKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup";
constexpr WCHAR kRestorePending[] = u"RestorePending";

// Whether the key exists: false only when it is missing.
bool KeyExists(LPCWSTR pszKey)
{
    std::vector<std::u16string> names;
    DWORD dwError = ERROR_SUCCESS;
    return KvCommon::Storage::Reg::EnumValues(names, HKEY_LOCAL_MACHINE, pszKey, 0, &dwError) ||
           dwError != ERROR_FILE_NOT_FOUND;
}

// Whether the last backup still waits for its restore: 0x00040200 with the answer, or the
// HRESULT_FROM_WIN32 form of an error that leaves it unknown. A marker that is not a number is
// logged and counts as set while a backup key exists (it may hold the only copy).
HRESULT QueryRestorePending(bool& bPending)
{
    const DWORD dwDefault = 0;
    DWORD dwError = ERROR_SUCCESS;
    const DWORD dwPending =
        KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kBackupKey, kRestorePending, &dwDefault, 0, &dwError);
    if (dwError == ERROR_INVALID_DATA)
    {
        bPending = false;
        for (const KeptKey& key : kKeptKeys)
            bPending = bPending || KeyExists(key.pszBackupKey);
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::BackupRegistrySettings() - the backup's marker is not a number, it is "
                u"taken as %s. [%s][%s]",
                bPending ? u"set" : u"clear", kBackupKey, kRestorePending);
        return kSuccess;
    }
    if (dwError != ERROR_SUCCESS && dwError != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(dwError);
    bPending = dwPending != 0;
    return kSuccess;
}

// Sets the marker for the operation named: 0x00040200, or the HRESULT_FROM_WIN32 form of the
// store's error, logged.
HRESULT StoreRestorePending(DWORD dwPending, LPCWSTR pszOperation)
{
    DWORD dwError = ERROR_SUCCESS;
    if (KvCommon::Storage::Reg::StoreValue(HKEY_LOCAL_MACHINE, kBackupKey, kRestorePending, &dwPending, 0, &dwError))
        return kSuccess;
    KVTRACE(Level::Failure, u"*** %s() - KvCommon::Storage::Reg::StoreValue() failed. [%u][%s]", pszOperation, dwError,
            kBackupKey);
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : kFailed;
}

// Whether an engine key that has a backup may be gone: it is missing, it or its backup cannot
// be read, or its service is gone or only waits to go (a service marked for deletion takes
// its key with it once it has stopped).
bool IsAnyBackedUpKeyGone()
{
    for (const KeptKey& key : kKeptKeys)
    {
        std::vector<std::u16string> names;
        DWORD dwError = ERROR_SUCCESS;
        if (!KvCommon::Storage::Reg::EnumValues(names, HKEY_LOCAL_MACHINE, key.pszBackupKey, 0, &dwError))
        {
            if (dwError == ERROR_FILE_NOT_FOUND)
                continue; // nothing backed up for it
            return true;
        }
        if (!KvCommon::Storage::Reg::EnumValues(names, HKEY_LOCAL_MACHINE, key.pszEngineKey, 0, &dwError))
            return true;
        if (key.pszService && !KvCommon::Service::ExistAndStays(key.pszService, &dwError))
        {
            KVTRACE(Level::Failure,
                    u"*** CULVRAServiceController::UninstallService() - the service may be gone. [%s][0x%08x]",
                    key.pszService, dwError);
            return true;
        }
    }
    return false;
}

// One recursive copy between two HKLM keys: 0x00040200, or the HRESULT_FROM_WIN32 form of
// its error (0x80040201 should it report none).
HRESULT CopyKey(LPCWSTR pszFrom, LPCWSTR pszTo, DWORD& dwError)
{
    dwError = ERROR_SUCCESS;
    if (KvCommon::Storage::Reg::CopySection(HKEY_LOCAL_MACHINE, pszFrom, HKEY_LOCAL_MACHINE, pszTo, true, 0, &dwError))
        return kSuccess;
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : kFailed;
}
} // namespace

HRESULT CULVRAServiceController::Initialize()
{
    if (m_setupLib.IsInitialized())
        return kSuccess;
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::Initialize()...");
    // The installation folder has no default: without it the library could only be found by
    // its bare name, wherever the search finds one.
    const std::u16string strFolder = InstalledFolder();
    if (strFolder.empty())
    {
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::Initialize() - no installation folder is registered. [0x%08x]",
                kEmptyArgument);
        return kEmptyArgument;
    }
    if (!m_setupLib.Initialize(strFolder + kSetupLibrary))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::Initialize() - Ulvra::SetupLib::Initialize() failed.");
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::Initialize()...");
    return kSuccess;
}

HRESULT CULVRAServiceController::BackupRegistrySettings()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::BackupRegistrySettings()...");
    bool bPending = false;
    HRESULT hr = QueryRestorePending(bPending);
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::BackupRegistrySettings() - the backup's state cannot be read. [0x%08x]",
                hr);
        return hr;
    }
    if (bPending)
    {
        // An earlier run ended between its backup and its restore: the backup is kept whole
        // and restored, whatever the engine keys hold now.
        KVTRACE(Level::Fact,
                u"*** CULVRAServiceController::BackupRegistrySettings() - the last backup was not restored, it is "
                u"kept.");
        return kSuccess;
    }
    for (const KeptKey& key : kKeptKeys)
    {
        if (!KvCommon::Storage::Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, key.pszBackupKey))
        {
            KVTRACE(Level::Failure,
                    u"*** CULVRAServiceController::BackupRegistrySettings() - KvCommon::Storage::Reg::DeleteAllSection() "
                    u"failed. [%s]",
                    key.pszBackupKey);
            return kFailed;
        }
        DWORD dwError = ERROR_SUCCESS;
        hr = CopyKey(key.pszEngineKey, key.pszBackupKey, dwError);
        if (hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** CULVRAServiceController::BackupRegistrySettings() - KvCommon::Storage::Reg::CopySection() "
                    u"failed. [%u][%s][%s]",
                    dwError, key.pszEngineKey, key.pszBackupKey);
            return hr;
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::BackupRegistrySettings()...");
    return kSuccess;
}

HRESULT CULVRAServiceController::RestoreRegistrySettings()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::RestoreRegistrySettings()...");
    for (const KeptKey& key : kKeptKeys)
    {
        DWORD dwError = ERROR_SUCCESS;
        HRESULT hr = CopyKey(key.pszBackupKey, key.pszEngineKey, dwError);
        if (hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** CULVRAServiceController::RestoreRegistrySettings() - KvCommon::Storage::Reg::CopySection() "
                    u"failed. [%u][%s][%s]",
                    dwError, key.pszBackupKey, key.pszEngineKey);
            return hr;
        }
    }
    HRESULT hr = StoreRestorePending(0, u"CULVRAServiceController::RestoreRegistrySettings");
    if (hr < 0)
        return hr;
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::RestoreRegistrySettings()...");
    return kSuccess;
}

HRESULT CULVRAServiceController::MarkRestoreOwed()
{
    return StoreRestorePending(1, u"CULVRAServiceController::MarkRestoreOwed");
}

HRESULT CULVRAServiceController::UninstallService()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::UninstallService()...");
    if (!m_setupLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - Setup Library is not initialized.");
        return kFailed;
    }
    const std::u16string strDrivers = InstalledFolder() + kDriversFolder;
    if (!m_setupLib.m_pfnKVAV_Configure(kConfigureMode, strDrivers.c_str()))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - KVAV_Configure() failed. [0x%08x]",
                kFailed);
        return kFailed;
    }
    DWORD dwInstalled = 0;
    // Only the query's own answer says that no service is installed; a query that failed
    // leaves it unknown, and nothing is changed on a guess.
    if (!m_setupLib.m_pfnKVAV_QueryServiceInformation(kEngineService, &dwInstalled, 0))
    {
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::UninstallService() - KVAV_QueryServiceInformation() failed. [0x%08x]",
                kFailed);
        return kFailed;
    }
    if (dwInstalled == 0)
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - no service installed. [0x%08x]",
                kNothingDone);
        return kNothingDone;
    }
    if (!m_setupLib.m_pfnKVAV_StopService(kEngineService))
        KVTRACE(Level::Fact, u"*** CULVRAServiceController::UninstallService() - KVAV_StopService() failed. [0x%08x]",
                kFailed); // the uninstall goes on
    if (MarkRestoreOwed() < 0)
        return kFailed;
    if (!m_setupLib.m_pfnKVAV_UnInstallServiceEx(kEngineService, 1))
    {
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::UninstallService() - KVAV_UnInstallServiceEx() failed. [0x%08x]", kFailed);
        // An uninstall that failed with every backed-up key still there took nothing away:
        // no restore is owed.
        if (!IsAnyBackedUpKeyGone())
            StoreRestorePending(0, u"CULVRAServiceController::UninstallService");
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::UninstallService()...");
    return kSuccess;
}

HRESULT CULVRAServiceController::InstallService()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::InstallService()...");
    if (!m_setupLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::InstallService() - Setup Library is not initialized.");
        return kFailed;
    }
    const std::u16string strProgram = InstalledFolder() + kServiceProgram;
    if (!m_setupLib.m_pfnKVAV_SetKvBmSrvPath(strProgram.c_str()))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::InstallService() - KVAV_SetKvBmSrvPath() failed.");
        return kFailed;
    }
    const std::u16string strDrivers = InstalledFolder() + kDriversFolder;
    if (!m_setupLib.m_pfnKVAV_Configure(kConfigureMode, strDrivers.c_str()))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::InstallService() - KVAV_Configure() failed.");
        return kFailed;
    }
    // The install writes fresh settings where it creates a service.
    if (MarkRestoreOwed() < 0)
        return kFailed;
    if (!m_setupLib.m_pfnKVAV_InstallServiceEx(kEngineService, 1))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::InstallService() - KVAV_InstallServiceEx() failed.");
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::InstallService()...");
    return kSuccess;
}

HRESULT CULVRAServiceController::StartService(DWORD eDriverType)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::StartService()...");
    if (!m_setupLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::StartService() - Setup Library is not initialized.");
        return kFailed;
    }
    DWORD dwStatus = m_setupLib.m_pfnKVAV_StartServiceEx(eDriverType);
    if (dwStatus != 0)
    {
        KVTRACE(Level::Failure,
                u"*** CULVRAServiceController::StartService() - KVAV_StartServiceEx() failed. KvavStatus=[0x%08x] "
                u"_eDriverType=[%d]",
                dwStatus, eDriverType);
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::StartService()...");
    return kSuccess;
}
