// The firewall's full installation and removal: the pre-set configuration, the drivers, the
// service "KvPfw", stopping it and cleaning the firewall's registry sections up.
#include "FirewallInstaller.h"
#include "FirewallInstallerShared.h"

#include "KvComn_DebugLog.h"
#include "KvComn_IniFile.h"
#include "KvComn_Platform.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "KvPfwProtectionRestorer.h"
#include "KvPfwServiceSecurity.h"
#include "ProcessUtility.h"
#include "RX_ResultCodes.h"
#include "RX_StorageControl.h"

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;
using namespace FirewallInstaller;

namespace
{
constexpr WCHAR kPfwKey[] = u"Software\\Korvalenti\\QDX\\PFW";
constexpr WCHAR kServiceProgram[] = u"KvPfw.exe";

// A file of the module path (a backslash added when missing).
std::u16string ModuleFile(const std::u16string& strModulePath, LPCWSTR pszFile)
{
    std::u16string strPath = strModulePath;
    KvCommon::String::AddBackslash(strPath);
    return strPath + pszFile;
}
} // namespace

HRESULT CKvPfwInstaller::Install()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CKvPfwInstaller::Install()...");
    HRESULT hr = ApplyPreSetConfig();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Install() - this->ApplyPreSetConfig() failed. [0x%08x]", hr);
        return hr;
    }
    const HRESULT hrDriver = InstallDriver();
    if (FAILED(hrDriver))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Install() - this->InstallDriver() failed. [0x%08x]", hrDriver);
        return hrDriver;
    }
    hr = InstallService();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Install() - this->InstallService() failed. [0x%08x]", hr);
        // The drivers just installed go again. The driver programs install them protected:
        // without lifting that first, removing them would be refused; a driver that stays
        // gets its protection back.
        CKvPfwDriverSecurity driverSecurity;
        const CKvPfwProtectionRestorer restorer(driverSecurity, u"Install");
        const HRESULT hrSecurity = driverSecurity.DisableSecureAccessRights();
        if (FAILED(hrSecurity))
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::Install() - driverSecurity.DisableSecureAccessRights() failed. [0x%08x]",
                    hrSecurity);
        const HRESULT hrRemove = UninstallDriver(false);
        if (FAILED(hrRemove))
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Install() - this->UninstallDriver() failed. [0x%08x]",
                    hrRemove);
        return hrRemove == RX::Result::kRestartNeeded ? RX::Result::kRestartBeforeInstall : hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::Install()...");
    return hrDriver == RX::Result::kRestartNeeded ? hrDriver : hr;
}

HRESULT CKvPfwInstaller::Uninstall(bool bKeepGoing)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CKvPfwInstaller::Uninstall()...");
    // Whatever is left of the firewall when the uninstall returns, on any road, is protected
    // again; the mutex is taken anew for that.
    CKvPfwServiceSecurity restoreSecurity;
    const CKvPfwProtectionRestorer restorer(restoreSecurity, u"Uninstall");
    {
        // Destroyed at once: the action mutex is held only while the protection is lifted.
        CKvPfwServiceSecurity serviceSecurity;
        const HRESULT hrSecurity = serviceSecurity.DisableSecureAccessRights();
        if (FAILED(hrSecurity))
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::Uninstall() - serviceSecurity.DisableSecureAccessRights() failed. [0x%08x]",
                    hrSecurity);
    }
    const HRESULT hrStop = Stop();
    if (FAILED(hrStop))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Uninstall() - this->Stop() failed. [0x%08x]", hrStop);

    HRESULT hr = RX::Result::kSuccess;
    const HRESULT hrService = UninstallService();
    if (FAILED(hrService))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Uninstall() - this->UninstallService() failed. [0x%08x]",
                hrService);
        hr = hrService;
        if (!bKeepGoing)
            return hr;
    }
    const HRESULT hrDriver = UninstallDriver(bKeepGoing);
    if (FAILED(hrDriver))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Uninstall() - this->UninstallDriver() failed. [0x%08x]",
                hrDriver);
        if (!FAILED(hr))
            hr = hrDriver;
        if (!bKeepGoing)
            return hr;
    }
    Cleanup();
    KVTRACE(Level::EnterLeave, u"[Leave] CKvPfwInstaller::Uninstall()...[0x%08x]", hr);
    return hr;
}

HRESULT CKvPfwInstaller::Stop()
{
    if (!m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Stop() - this->m_cLibrary.IsInitialized() returned false.");
        return RX::Result::kLibraryNotLoaded;
    }
    INT32 bPfwIsRunning = 0;
    if (const INT32 nResult = m_cLibrary.kvPfwIsRunning(&bPfwIsRunning); nResult != 0)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Stop() - this->m_cLibrary.kvPfwIsRunning() failed. [%d]",
                nResult);
        bPfwIsRunning = 0;
    }
    KVTRACE(Level::Fact, u"CKvPfwInstaller::Stop() - bPfwIsRunning. [%d]", bPfwIsRunning);
    if (bPfwIsRunning == 1)
    {
        KVTRACE(Level::Failure, u"CKvPfwInstaller::Stop() - Stop KvPfw service was begun.");
        const INT32 nResult = m_cLibrary.kvPfwSrvStop();
        KVTRACE(Level::Failure, u"CKvPfwInstaller::Stop() - Stop KvPfw service was ended. [0x%08x]", nResult);
    }

    HRESULT hr = RX::Result::kSuccess;
    DWORD dwError = ERROR_SUCCESS;
    const std::u16string strInstallPath = Reg::QueryValue(HKEY_LOCAL_MACHINE, kPfwKey, u"InstallPath", u"", 0, &dwError);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::Stop() - %s: %s [0x%08x]", u"InstallPath", strInstallPath.c_str(), dwError);
    if (!strInstallPath.empty())
    {
        RX::Process::PathEntry entry;
        entry.strImagePath = ModuleFile(strInstallPath, kServiceProgram);
        entry.dwExitCode = 0;
        hr = RX::Process::ForceTerminateByPath(entry);
        KVTRACE(Level::Fact, u"CKvPfwInstaller::Stop() - RX::Process::ForceTerminateByPath(%s) result: [0x%08x]",
                entry.strImagePath.c_str(), hr);
    }
    return hr;
}

HRESULT CKvPfwInstaller::InstallService()
{
    if (!m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::InstallService() - this->m_cLibrary.IsInitialized() returned false.");
        return RX::Result::kLibraryNotLoaded;
    }
    const std::u16string strService = ModuleFile(m_Param.ModulePath, kServiceProgram);
    if (const INT32 nResult = m_cLibrary.kvPfwSrvInstall(strService.c_str(), 0, 0); nResult != 0)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::InstallService() - this->m_cLibrary.kvPfwSrvInstall(%s) failed. [%d]",
                m_Param.ModulePath.c_str(), nResult);
        return RX::Result::kLibraryCallFailed;
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::UninstallService()
{
    if (!m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::UninstallService() - this->m_cLibrary.IsInitialized() returned false.");
        return RX::Result::kLibraryNotLoaded;
    }
    if (const INT32 nResult = m_cLibrary.kvPfwSrvUninstall(); nResult != 0)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallService() - this->m_cLibrary.kvPfwSrvUninstall() failed. [%d]",
                nResult);
        return RX::Result::kLibraryCallFailed;
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::ApplyPreSetConfig()
{
    if (!m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::ApplyPreSetConfig() - this->m_cLibrary.IsInitialized() returned false.");
        return RX::Result::kLibraryNotLoaded;
    }
    DumpPreSetConfig(m_Param);

    // The firewall's own log settings: a failed write is only logged.
    const std::u16string strIni = ModuleFile(m_Param.ModulePath, u"KvPfw.ini");
    const struct
    {
        LPCWSTR pszSection;
        LPCWSTR pszName;
        const std::u16string* pstrText; // null: the number below
        DWORD dwNumber;
    } entries[] = {
        {u"ServiceSession", u"LogFolder", &m_Param.ServiceSessionLogFolder, 0},
        {u"InteractiveSession", u"LogFolder", &m_Param.InteractiveSessionLogFolder, 0},
        {u"ServiceSession", u"Enable", nullptr, m_Param.ServiceSessionLogEnable ? 1u : 0u},
        {u"InteractiveSession", u"Enable", nullptr, m_Param.InteractiveSessionLogEnable ? 1u : 0u},
        {u"ServiceSession", u"Level", nullptr, m_Param.ServiceSessionLogLevel},
        {u"InteractiveSession", u"Level", nullptr, m_Param.InteractiveSessionLogLevel},
    };
    for (const auto& entry : entries)
    {
        DWORD dwError = ERROR_SUCCESS;
        if (entry.pstrText)
        {
            if (!KvCommon::Storage::Ini::StoreValue(strIni, entry.pszSection, entry.pszName, *entry.pstrText, &dwError))
                KVTRACE(Level::Failure,
                        u"*** CKvPfwInstaller::ApplyPreSetConfig() - KvCommon::Storage::Ini::StoreValue(%s, %s) failed. "
                        u"[0x%08x]",
                        strIni.c_str(), entry.pstrText->c_str(), dwError);
        }
        else if (!KvCommon::Storage::Ini::StoreValue(strIni, entry.pszSection, entry.pszName, &entry.dwNumber,
                                                     &dwError))
        {
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::ApplyPreSetConfig() - KvCommon::Storage::Ini::StoreValue(%s, 0x%08x) failed. "
                    u"[0x%08x]",
                    strIni.c_str(), entry.dwNumber, dwError);
        }
    }

    const bool bVistaOrLater = KvCommon::Platform::CheckOsType(kOsVistaOrLater);
    const struct
    {
        LPCWSTR pszName;
        DWORD dwValue;
        bool bWrite;
    } values[] = {
        {u"Feature", m_Param.Feature, true},
        {u"Feature_ActionCtrl", m_Param.FeatureActionCtrl, true},
        {u"WscRegistOnInstall", m_Param.WscRegistOnInstall, true},
        {u"EnableGssPassMode", m_Param.uiGssPassModeEnable, true},
        {u"EnableStealthMode", m_Param.uiEnableStealthMode, bVistaOrLater},
    };
    for (const auto& value : values)
    {
        DWORD dwError = ERROR_SUCCESS;
        if (value.bWrite &&
            !Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, kPfwKey, value.pszName, &value.dwValue, 0, &dwError))
        {
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::ApplyPreSetConfig() - KvCommon::Storage::Reg::StoreValueWithAllAccess(%s, "
                    u"0x%08x) failed. [0x%08x]",
                    value.pszName, value.dwValue, dwError);
            return HRESULT_FROM_WIN32(dwError);
        }
    }

    const INT32 nEnable = m_Param.Ipv6Enable ? 1 : 0;
    if (const INT32 nResult = m_cLibrary.kvPfwIpv6Enable(0, nEnable); nResult != 0)
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::ApplyPreSetConfig() - this->m_cLibrary.kvPfwIpv6Enable(%d) failed. [%d]", nEnable,
                nResult);
        return RX::Result::kLibraryCallFailed;
    }
    return RX::Result::kSuccess;
}

void CKvPfwInstaller::DumpPreSetConfig(const KvPfwInstallParam& param)
{
    if (!KvCommon::DebugLog::Global().IsLevelEnabled(Level::Fact))
        return;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - ModulePath: [%s]", param.ModulePath.c_str());
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - DriverSrcPath: [%s]", param.DriverSrcPath.c_str());
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - ServiceSessionLogLevel: [0x%08x]",
            param.ServiceSessionLogLevel);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - ServiceSessionLogFolder: [%s]",
            param.ServiceSessionLogFolder.c_str());
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - InteractiveSessionLogLevel: [0x%08x]",
            param.InteractiveSessionLogLevel);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - InteractiveSessionLogFolder: [%s]",
            param.InteractiveSessionLogFolder.c_str());
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - Feature: [0x%08x]", param.Feature);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - FeatureActionCtrl: [0x%08x]", param.FeatureActionCtrl);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - WscRegistOnInstall: [0x%08x]",
            param.WscRegistOnInstall);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - Ipv6Enable: [%s]",
            param.Ipv6Enable ? u"true" : u"false");
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - uiGssPassModeEnable: [0x%08x]",
            param.uiGssPassModeEnable);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::DumpPreSetConfig() - uiEnableStealthMode: [0x%08x]",
            param.uiEnableStealthMode);
}

HRESULT CKvPfwInstaller::Cleanup()
{
    // The product's firewall sections of both versions, each key above it when it is left
    // empty, and the firewall's own settings.
    const struct
    {
        LPCWSTR pszSecondKey;
        LPCWSTR pszSection;
    } sections[] = {
        {u"Software\\Korvalenti\\Brindlex\\2\\RXSrv", u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall"},
        {u"Software\\Korvalenti\\Brindlex\\1\\RXSrv", u"Software\\Korvalenti\\Brindlex\\1\\RXSrv\\Firewall"},
        {u"Software\\Korvalenti", u"Software\\Korvalenti\\QDX"},
    };
    std::vector<RX::Storage::RegistrySectionEntry> entries;
    for (const auto& section : sections)
    {
        RX::Storage::RegistrySectionEntry entry;
        entry.hKey = HKEY_LOCAL_MACHINE;
        entry.strSecondKey = section.pszSecondKey;
        entry.strSection = section.pszSection;
        entries.push_back(entry);
    }
    const HRESULT hr = RX::Storage::RemoveRegistrySections(entries);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Cleanup() - RX::Storage::RemoveRegistrySections() failed. [0x%08x]",
                hr);
    return hr;
}
