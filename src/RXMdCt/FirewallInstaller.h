// The firewall installer: installs, updates and removes the product's firewall, its service
// "KvPfw" and its kernel drivers ("kvlwf" and "kvwfp" from Windows 6.0 on, "KvCfw" before),
// which the driver programs of the "Drivers" folder register from their INF files. The
// firewall API library is loaded from Initialize to Uninitialize. Every operation returns a
// result code and logs its failures.
#pragma once

#include "KvPfwInstallParam.h"
#include "RX_LibraryKvPfwApi.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

class CFirewallInstaller
{
public:
    // The module path is kept with a trailing backslash.
    explicit CFirewallInstaller(const std::u16string& strModulePath);
    virtual ~CFirewallInstaller();

    virtual HRESULT Install() = 0;
    virtual HRESULT Uninstall(bool bKeepGoing) = 0;

protected:
    std::u16string m_strModulePath;
};

class CKvPfwInstaller : public CFirewallInstaller
{
public:
    CKvPfwInstaller(const std::u16string& strModulePath, const KvPfwInstallParam& param);
    ~CKvPfwInstaller() override;

    // Writes the pre-set configuration, installs the drivers and registers the service; a
    // failed registration removes the drivers again.
    HRESULT Install() override;
    // Lifts the protection, stops and removes the service and the drivers and cleans the
    // firewall's registry sections up; without bKeepGoing the first failure ends it (the flag
    // is also the drivers' fixed-key flag).
    HRESULT Uninstall(bool bKeepGoing) override;

    // Loads the firewall API library from ModulePath: 0x80040205 when it is loaded already.
    HRESULT Initialize();
    HRESULT Uninitialize();

    // The driver update: checks that the drivers' keys can be written, saves their settings,
    // lifts their protection, uninstalls them, switches IPv6 handling on and installs them
    // again. *pbFallback says afterwards whether the drivers may now be missing.
    HRESULT UpdateDriver(bool* pbFallback);
    // Writes each driver's "TraceFilePath" back unchanged (creating it when missing).
    HRESULT CheckDriverRegistryAccess();
    // Reads the drivers' "Parameters" values into the settings.
    HRESULT GetCurrentDriverConfig(KvPfwInstallParam& param);
    // The settings of a run that resumes an earlier one: a driver still installed gives what
    // its key holds, a driver that is gone the values saved before it was removed.
    HRESULT GetResumedDriverConfig(KvPfwInstallParam& param);

    // Both drivers of this Windows version. bFixedKey: the INF key is the fixed one rather
    // than the one of the installed major version; without it, a version the key cannot be
    // taken from ends the uninstall before any driver is removed.
    HRESULT UninstallDriver(bool bFixedKey);
    HRESULT InstallDriver();
    HRESULT UninstallWfpAndLwfDriver(bool bFixedKey);
    HRESULT UninstallCfwDriver();
    HRESULT InstallWfpAndLwfDriver();
    HRESULT InstallCfwDriver();
    // One driver program: "<folder><program>" -u <arguments>.
    HRESULT UninstallDriver(const std::u16string& strProgram, const std::u16string& strFolder,
                            const std::u16string& strArgument1, const std::u16string& strArgument2,
                            const std::u16string& strArgument3);
    // One driver program: "<folder><program>" -i "<folder><INF file>" <INF key> <INF value name>,
    // run again after the recoverable exit codes.
    HRESULT InstallDriver(const std::u16string& strProgram, const std::u16string& strFolder,
                          const std::u16string& strInfFile, const std::u16string& strInfKey,
                          const std::u16string& strInfValueName);

    // The log settings into "KvPfw.ini", the features into HKLM "Software\Korvalenti\QDX\PFW",
    // and the IPv6 switch; 0x80040240 without the library.
    HRESULT ApplyPreSetConfig();
    // Registers or removes the service "KvPfw" through the library.
    HRESULT InstallService();
    HRESULT UninstallService();
    // Stops the firewall service and ends every "KvPfw.exe" started from its install path:
    // 0x00040215 when none ran there.
    HRESULT Stop();
    // Removes the firewall's registry sections of both product versions and the firewall's
    // own settings.
    HRESULT Cleanup();
    // Logs the settings at level 16 when that level is on.
    void DumpPreSetConfig(const KvPfwInstallParam& param);

private:
    // The INF key of the installed major version, "Software\Korvalenti\Brindlex\<major>" and
    // "\RXSrv\Firewall": a failure when "Version" cannot be read or holds no major number
    // that can stand as one argument of a command line, or one that makes a driver's
    // uninstall command line too long.
    HRESULT GetInstalledVersionInfKey(std::u16string& strInfKey);
    // The LWF and WFP drivers' uninstall programs with their first and third arguments.
    std::vector<std::array<std::u16string, 3>> WfpAndLwfUninstallRows() const;
    // "<folder><program>" -u <arguments>: 0x80040204 when it cannot be formatted or is longer
    // than a command line may be.
    static HRESULT FormatUninstallCommand(const std::u16string& strProgram, const std::u16string& strFolder,
                                          const std::u16string& strArgument1, const std::u16string& strArgument2,
                                          const std::u16string& strArgument3, std::u16string& strCommand);
    // Runs a driver program and gives its exit code; the failure's code when it could not
    // be started or waited for.
    HRESULT RunDriverProgram(LPCWSTR pszOperation, const std::u16string& strCommandLine, DWORD* pdwExitCode);
    // Prepares a failed install's rerun for the recoverable exit codes.
    HRESULT DeleteOemInf(const std::u16string& strDeleteCommand);
    HRESULT CreateRunOnceKey();

    KvPfwInstallParam m_Param;
    RX::Library::KvPfwApiLib m_cLibrary;
};
