// The driver update: the drivers are removed and installed again with their settings, while
// their protection is lifted.
#include "FirewallInstaller.h"
#include "FirewallInstallerShared.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "KvComn_Reg.h"
#include "KvComn_Service.h"
#include "KvPfwDriverBackup.h"
#include "KvPfwProtectionRestorer.h"
#include "KvPfwServiceSecurity.h"
#include "RX_ResultCodes.h"

#include <string>
#include <vector>

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;
using namespace FirewallInstaller;

namespace
{
// Whether a driver of this Windows version is gone from the service control manager.
bool IsAnyDriverGone()
{
    bool bGone = false;
    for (const DriverSettings& driver : CurrentDrivers())
    {
        DWORD dwError = ERROR_SUCCESS;
        if (!KvCommon::Service::Exist(driver.pszService, &dwError) && dwError == ERROR_SERVICE_DOES_NOT_EXIST)
        {
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - The driver was removed. [%s]",
                    driver.pszService);
            bGone = true;
        }
    }
    return bGone;
}

// One saved value of a driver: read into its field (the default when missing); false, with
// the failure logged, when the read failed otherwise.
bool ReadSaved(LPCWSTR pszKey, LPCWSTR pszName, DWORD dwDefault, DWORD& dwField, HRESULT& hr)
{
    DWORD dwError = ERROR_SUCCESS;
    dwField = Reg::QueryValue(HKEY_LOCAL_MACHINE, pszKey, pszName, &dwDefault, 0, &dwError);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::GetCurrentDriverConfig() - [%s][%s][%u]", pszKey, pszName, dwField);
    if (IsReadOrMissing(dwError))
        return true;
    KVTRACE(Level::Failure,
            u"*** CKvPfwInstaller::GetCurrentDriverConfig%s - KvCommon::Storage::Reg::QueryValue() failed. "
            u"[%s][%s][0x%08x]",
            std::u16string(pszName) == u"DebugCtrl" ? u"(()" : u"()", pszKey, pszName, dwError);
    hr = HRESULT_FROM_WIN32(dwError);
    return false;
}

// A text, with the registry type it was read as.
bool ReadSaved(LPCWSTR pszKey, LPCWSTR pszName, std::u16string& strField, DWORD& dwType, HRESULT& hr)
{
    DWORD dwError = ERROR_SUCCESS;
    dwType = REG_SZ;
    strField = Reg::QueryValue(HKEY_LOCAL_MACHINE, pszKey, pszName, u"", &dwType, 0, &dwError);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::GetCurrentDriverConfig() [%s][%s][%s]", pszKey, pszName, strField.c_str());
    if (IsReadOrMissing(dwError))
        return true;
    KVTRACE(Level::Failure,
            u"*** CKvPfwInstaller::GetCurrentDriverConfig(() - KvCommon::Storage::Reg::QueryValue() failed. "
            u"[%s][%s][0x%08x]",
            pszKey, pszName, dwError);
    hr = HRESULT_FROM_WIN32(dwError);
    return false;
}
} // namespace

HRESULT CKvPfwInstaller::UpdateDriver(bool* pbFallback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CKvPfwInstaller::UpdateDriver()...");
    bool bFallback = false;
    if (pbFallback)
        *pbFallback = false;
    // An earlier run that saved the drivers' settings and did not install the drivers again
    // with them may have left the drivers removed: its saved settings are the ones to install.
    bool bResume = false;
    HRESULT hr = CKvPfwDriverBackup::IsRestorePending(bResume);
    if (SUCCEEDED(hr) && bResume)
        KVTRACE(Level::Fact, u"CKvPfwInstaller::UpdateDriver() - the saved settings were not installed again, they "
                             u"are used.");
    // The version the drivers are removed under is checked before any driver is touched: a
    // version the uninstall cannot use would leave them removed and not installed again.
    if (SUCCEEDED(hr) && KvCommon::Platform::CheckOsType(kOsVistaOrLater))
    {
        std::u16string strInfKey;
        hr = GetInstalledVersionInfKey(strInfKey);
    }
    if (SUCCEEDED(hr))
        hr = CheckDriverRegistryAccess();
    if (SUCCEEDED(hr))
        hr = bResume ? CKvPfwDriverBackup::Load(m_Param) : GetCurrentDriverConfig(m_Param);
    if (FAILED(hr))
    {
        // A driver that an earlier run removed is still gone.
        if (pbFallback && bResume)
            *pbFallback = IsAnyDriverGone();
        KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::UpdateDriver()...[0x%08x]", hr);
        return hr;
    }

    // Held until the update returns: its destruction gives the action mutex back. Before
    // that the restorer puts the protection of the drivers that are there back, on every road
    // out (a reinstalled driver is protected already).
    CKvPfwDriverSecurity disableResult;
    const CKvPfwProtectionRestorer restorer(disableResult, u"UpdateDriver");
    HRESULT hrSecurity = disableResult.DisableSecureAccessRights();
    if (FAILED(hrSecurity))
        KVTRACE(Level::Fact,
                u"*** CKvPfwInstaller::UpdateDriver() - disableResult.DisableSecureAccessRights() failed. [0x%08x]",
                hrSecurity);

    // Saved where a run that ends from here on cannot lose them, before the first driver is
    // removed.
    if (!bResume)
    {
        hr = CKvPfwDriverBackup::Save(m_Param);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - CKvPfwDriverBackup::Save() failed. [0x%08x]",
                    hr);
            KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::UpdateDriver()...[0x%08x]", hr);
            return hr;
        }
    }

    const HRESULT hrUninstall = UninstallDriver(false);
    if (FAILED(hrUninstall))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->UninstallDriver() failed. [0x%08x]",
                hrUninstall);
        hr = hrUninstall;
        // A driver that was removed all the same is gone and not installed again.
        bFallback = IsAnyDriverGone();
    }
    else if (INT32 nResult = m_cLibrary.IsInitialized() ? m_cLibrary.kvPfwIpv6Enable(0, 1) : -1; nResult != 0)
    {
        // The drivers are gone from here on.
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->m_cLibrary.kvPfwIpv6Enable() failed. [%d]",
                nResult);
        bFallback = true;
        hr = RX::Result::kLibraryCallFailed;
    }
    else
    {
        hr = InstallDriver();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->InstallDriver() failed. [0x%08x]", hr);
            bFallback = true;
        }
        else
        {
            if (hrUninstall == RX::Result::kRestartNeeded)
                hr = RX::Result::kRestartNeeded; // a removed driver that the system holds until a restart
            // The drivers are back with the saved settings: a later run reads them afresh.
            const HRESULT hrComplete = CKvPfwDriverBackup::Complete();
            if (FAILED(hrComplete))
            {
                KVTRACE(Level::Failure,
                        u"*** CKvPfwInstaller::UpdateDriver() - CKvPfwDriverBackup::Complete() failed. [0x%08x]",
                        hrComplete);
                hr = hrComplete;
            }
        }
    }
    if (pbFallback)
        *pbFallback = bFallback;
    KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::UpdateDriver()...[0x%08x]", hr);
    return hr;
}

HRESULT CKvPfwInstaller::CheckDriverRegistryAccess()
{
    for (const DriverSettings& driver : CurrentDrivers())
    {
        LPCWSTR pszKey = driver.pszParameters;
        LPCWSTR pszName = u"TraceFilePath";
        DWORD dwError = ERROR_SUCCESS;
        DWORD dwType = REG_SZ; // a missing value is created as REG_SZ
        const std::u16string strValue =
            Reg::QueryValue(HKEY_LOCAL_MACHINE, pszKey, pszName, u"", &dwType, 0, &dwError);
        if (!IsReadOrMissing(dwError))
        {
            // The doubled parenthesis is the line's text as it stands.
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::CheckDriverRegistryAccess(() - KvCommon::Storage::Reg::QueryValue() failed. "
                    u"[%s][%s][0x%08x]",
                    pszKey, pszName, dwError);
            return HRESULT_FROM_WIN32(dwError);
        }
        KVTRACE(Level::Fact, u"CKvPfwInstaller::CheckDriverRegistryAccess() [%s][%s][%s]", pszKey, pszName,
                strValue.c_str());
        // Written back as it was, type and all.
        if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, pszKey, pszName, strValue, dwType, 0, &dwError))
        {
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::CheckDriverRegistryAccess() - "
                    u"KvCommon::Storage::Reg::StoreValueWithAllAccess() failed. [%s][%s][0x%08x]",
                    pszKey, pszName, dwError);
            return HRESULT_FROM_WIN32(dwError);
        }
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::GetCurrentDriverConfig(KvPfwInstallParam& param)
{
    HRESULT hr = RX::Result::kSuccess;
    for (const DriverSettings& driver : CurrentDrivers())
    {
        for (const DriverDword& field : driver.dwords)
            if (!ReadSaved(driver.pszParameters, field.pszName, field.dwDefault, param.*field.pField, hr))
                return hr;
        if (!ReadSaved(driver.pszParameters, u"TraceFilePath", param.*driver.pTraceFilePath,
                       param.*driver.pTraceFilePathType, hr))
            return hr;
    }
    return hr;
}
