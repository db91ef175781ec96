#include "ULVRAServiceController.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <string>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
struct KeptKey
{
    LPCWSTR pszEngineKey;
    LPCWSTR pszBackupKey;
};

// The engine's keys kept across the reinstall, in the order they are processed.
constexpr KeptKey kKeptKeys[] = {
    {u"SOFTWARE\\Korvalenti\\ULVRA", u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\ULVRA"},
    {u"SYSTEM\\CurrentControlSet\\Services\\KVBMServer\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\KVBMServer\\Parameters"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvcomm\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvcomm\\Parameters"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvactmon\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvactmon\\Parameters"},
    {u"SYSTEM\\CurrentControlSet\\services\\kvevtmgr\\Parameters",
     u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup\\kvevtmgr\\Parameters"},
};

constexpr WCHAR kSetupLibrary[] = u"kvengdrv.dll";
constexpr WCHAR kServiceProgram[] = u"KVBMSRV.exe";
constexpr WCHAR kDriversFolder[] = u"Drivers";
constexpr DWORD kEngineService = 1;
constexpr DWORD kConfigureMode = 0;

// The installation folder, read afresh, with a trailing backslash.
std::u16string InstalledFolder()
{
    std::u16string strFolder = GetInstalledFolder();
    KvCommon::String::AddBackslash(strFolder);
    return strFolder;
}

// Whether HKLM holds the key; a key that cannot be opened for another reason counts as there.
bool KeyMissing(LPCWSTR pszKey)
{
    HKEY hKey = nullptr;
    LSTATUS rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &hKey);
    if (rc == ERROR_SUCCESS)
        ::RegCloseKey(hKey);
    return rc == ERROR_FILE_NOT_FOUND;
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
    KVTRACE(Level::EnterLeave, u"[Enter] CULVRAServiceController::Initialize()...");
    if (m_setupLib.IsInitialized())
        return kSuccess;
    if (!m_setupLib.Initialize(InstalledFolder() + kSetupLibrary))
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
    for (const KeptKey& key : kKeptKeys)
    {
        // After a reinstall that failed, the backup is the only copy of the settings.
        if (KeyMissing(key.pszEngineKey) && !KeyMissing(key.pszBackupKey))
        {
            KVTRACE(Level::Fact,
                    u"*** CULVRAServiceController::BackupRegistrySettings() - the engine key is missing, its backup "
                    u"is kept. [%s]",
                    key.pszEngineKey);
            continue;
        }
        if (!KvCommon::Storage::Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, key.pszBackupKey))
        {
            KVTRACE(Level::Failure,
                    u"*** CULVRAServiceController::BackupRegistrySettings() - KvCommon::Storage::Reg::DeleteAllSection() "
                    u"failed. [%s]",
                    key.pszBackupKey);
            return kFailed;
        }
        DWORD dwError = ERROR_SUCCESS;
        HRESULT hr = CopyKey(key.pszEngineKey, key.pszBackupKey, dwError);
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
    KVTRACE(Level::EnterLeave, u"[Leave] CULVRAServiceController::RestoreRegistrySettings()...");
    return kSuccess;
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
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - KVAV_Configure() failed.");
        return kFailed;
    }
    DWORD dwInstalled = 0;
    m_setupLib.m_pfnKVAV_QueryServiceInformation(kEngineService, &dwInstalled, 0);
    if (dwInstalled == 0)
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - no service installed.");
        return kNothingDone;
    }
    if (!m_setupLib.m_pfnKVAV_StopService(kEngineService))
        KVTRACE(Level::Fact, u"*** CULVRAServiceController::UninstallService() - KVAV_StopService() failed.");
    if (!m_setupLib.m_pfnKVAV_UnInstallServiceEx(kEngineService, 1))
    {
        KVTRACE(Level::Failure, u"*** CULVRAServiceController::UninstallService() - KVAV_UnInstallServiceEx() failed.");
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
