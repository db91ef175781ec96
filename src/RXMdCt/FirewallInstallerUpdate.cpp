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
// Whether the driver is installed and stays: a driver the manager does not know, one marked
// for deletion, or one it cannot answer for may be gone.
bool IsPresent(const DriverSettings& driver)
{
    DWORD dwError = ERROR_SUCCESS;
    if (KvCommon::Service::ExistAndStays(driver.pszService, &dwError))
        return true;
    KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - The driver may be gone. [%s][0x%08x]",
            driver.pszService, dwError);
    return false;
}

// Whether every driver of this Windows version is installed and stays.
bool AreAllDriversPresent()
{
    bool bPresent = true;
    for (const DriverSettings& driver : CurrentDrivers())
        bPresent = IsPresent(driver) && bPresent; // each missing driver is logged
    return bPresent;
}

// One value of a driver's key: read into its field (the default when missing); false, with
// the failure logged, when the read failed otherwise.
bool ReadCurrent(LPCWSTR pszKey, LPCWSTR pszName, DWORD dwDefault, DWORD& dwField, HRESULT& hr)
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
bool ReadCurrent(LPCWSTR pszKey, LPCWSTR pszName, std::u16string& strField, DWORD& dwType, HRESULT& hr)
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

// The driver's settings as its key holds them now.
HRESULT ReadCurrentDriverConfig(const DriverSettings& driver, KvPfwInstallParam& param)
{
    HRESULT hr = RX::Result::kSuccess;
    for (const DriverDword& field : driver.dwords)
        if (!ReadCurrent(driver.pszParameters, field.pszName, field.dwDefault, param.*field.pField, hr))
            return hr;
    ReadCurrent(driver.pszParameters, u"TraceFilePath", param.*driver.pTraceFilePath, param.*driver.pTraceFilePathType,
                hr);
    return hr;
}

// Whether a driver may be gone after a run that saved the settings: the mark stays then, for
// the next run to act on; with every driver installed nothing is owed and it is cleared.
bool SettleRestoreMark()
{
    if (!AreAllDriversPresent())
        return true;
    const HRESULT hr = CKvPfwDriverBackup::Complete();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - CKvPfwDriverBackup::Complete() failed. [0x%08x]",
                hr);
    return false;
}
} // namespace

HRESULT CKvPfwInstaller::UpdateDriver(bool* pbFallback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CKvPfwInstaller::UpdateDriver()...");
    if (pbFallback)
        *pbFallback = false;
    // An earlier run that saved the drivers' settings may have left a driver removed: such a
    // driver is installed with its saved settings.
    bool bResume = false;
    HRESULT hr = CKvPfwDriverBackup::IsRestorePending(bResume);
    if (SUCCEEDED(hr) && bResume)
        KVTRACE(Level::Fact, u"CKvPfwInstaller::UpdateDriver() - an earlier run saved the settings, they are used for "
                             u"a driver that is gone.");
    // The end of a run that removed nothing: a driver that an earlier run removed is still gone.
    auto leaveUntouched = [&](HRESULT hrEnd)
    {
        const bool bGone = bResume && SettleRestoreMark();
        if (pbFallback)
            *pbFallback = bGone;
        KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::UpdateDriver()...[0x%08x]", hrEnd);
        return hrEnd;
    };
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
        hr = bResume ? GetResumedDriverConfig(m_Param) : GetCurrentDriverConfig(m_Param);
    if (FAILED(hr))
        return leaveUntouched(hr);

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
    // removed (again by a resumed run: a driver still installed now has what its key holds).
    hr = CKvPfwDriverBackup::Save(m_Param);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - CKvPfwDriverBackup::Save() failed. [0x%08x]", hr);
        return leaveUntouched(hr);
    }

    bool bReinstallFailed = false; // the drivers were removed and are not all back
    const HRESULT hrUninstall = UninstallDriver(false);
    if (FAILED(hrUninstall))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->UninstallDriver() failed. [0x%08x]",
                hrUninstall);
        hr = hrUninstall;
    }
    else if (INT32 nResult = m_cLibrary.IsInitialized() ? m_cLibrary.kvPfwIpv6Enable(0, 1) : -1; nResult != 0)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->m_cLibrary.kvPfwIpv6Enable() failed. [%d]",
                nResult);
        bReinstallFailed = true;
        hr = RX::Result::kLibraryCallFailed;
    }
    else
    {
        hr = InstallDriver();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UpdateDriver() - this->InstallDriver() failed. [0x%08x]", hr);
            bReinstallFailed = true;
        }
        else if (hrUninstall == RX::Result::kRestartNeeded)
        {
            hr = RX::Result::kRestartNeeded; // a removed driver that the system holds until a restart
        }
    }
    // On every road out the mark stays while a driver may be gone and is cleared once none is;
    // a mark that could not be cleared is harmless (the next run takes every installed driver
    // as it is), so it changes no answer. A failed uninstall that removed a driver all the same
    // leaves it gone and not installed again.
    const bool bGone = SettleRestoreMark();
    if (pbFallback)
        *pbFallback = bReinstallFailed || (FAILED(hrUninstall) && bGone);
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
    for (const DriverSettings& driver : CurrentDrivers())
        if (HRESULT hr = ReadCurrentDriverConfig(driver, param); FAILED(hr))
            return hr;
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::GetResumedDriverConfig(KvPfwInstallParam& param)
{
    for (const DriverSettings& driver : CurrentDrivers())
    {
        const HRESULT hr =
            IsPresent(driver) ? ReadCurrentDriverConfig(driver, param) : CKvPfwDriverBackup::Load(driver, param);
        if (FAILED(hr))
            return hr;
    }
    return RX::Result::kSuccess;
}
