// A machine with the product provisioned for the firewall installer's tests: the stand-ins,
// the INF files, the firewall's protected service and drivers, and nothing scripted. Each
// test reads back what the driver programs journalled after its start.
#pragma once

#include "FirewallInstaller.h"
#include "firewall_test_support.h"
#include "manifest.h"
#include "programs.h"

#include <winsim/unique_handle.h>

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace firewall_test
{
inline constexpr const char16_t* kProductFolder = u"C:\\Program Files\\Korvalenti\\Brindlex\\";
inline constexpr const char16_t* kDriverFolder = u"C:\\Program Files\\Korvalenti\\Brindlex\\Drivers";
inline constexpr const char16_t* kInfKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall";
inline constexpr const char16_t* kCurrentVersion = u"Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char16_t* kRunOnce = u"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char16_t* kServices = u"System\\CurrentControlSet\\Services\\";
inline constexpr const char16_t* kDriverBackup = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\DriverBackup";
inline constexpr const char* kPrograms[] = {"kvlwfins.exe", "kvwfpins.exe", "jxdi.exe"};

// The DACL of the firewall's objects in their protected state.
inline constexpr const char16_t* kProtectedSddl =
    u"D:P(A;;CCLCSWRPWPDTLOCRRCWDWO;;;BA)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;SY)";

// Gives the Administrators every right to the service.
inline void Unprotect(const char16_t* name)
{
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle service(OpenServiceW(manager.Get(), name, WRITE_DAC));
    winsim::UniqueLocal descriptor;
    if (service && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                       u"D:(A;;0xf01ff;;;BA)(A;;0xf01ff;;;SY)", SDDL_REVISION_1, descriptor.Out(), nullptr))
        SetServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, descriptor.Get());
}

// The service unprotected and deleted (it goes once no handle is open).
inline void RemoveService(const char16_t* name)
{
    Unprotect(name);
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle service(OpenServiceW(manager.Get(), name, DELETE));
    if (service)
        DeleteService(service.Get());
}

// The service's DACL in SDDL text; empty when it cannot be read.
inline std::u16string ServiceSddl(const char16_t* name)
{
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle service(OpenServiceW(manager.Get(), name, READ_CONTROL));
    BYTE buffer[1024];
    DWORD needed = 0;
    winsim::UniqueLocal text;
    if (!service ||
        !QueryServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              reinterpret_cast<LPWSTR*>(text.Out()), nullptr))
        return {};
    return static_cast<const char16_t*>(text.Get());
}

inline bool ServiceExists(const char16_t* name)
{
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle service(OpenServiceW(manager.Get(), name, SERVICE_QUERY_STATUS));
    return static_cast<bool>(service);
}

class FirewallMachine : public ::testing::Test
{
protected:
    // The product is provisioned once per process; every test starts from the firewall as
    // provisioning leaves it.
    void SetUp() override
    {
        static const int provisioned = rxtest::Provision();
        ASSERT_EQ(provisioned, 0);
        Restore();
    }

    // The firewall's service and drivers as provisioned, nothing scripted, no leftovers of
    // the driver programs' recoverable exit codes; the journal read from here on.
    void Restore()
    {
        for (const char16_t* name : {u"KvPfw", u"kvlwf", u"kvwfp", u"KvCfw"})
            RemoveService(name);
        for (const char* program : {"KvPfwApi.dll", "kvlwfins.exe", "kvwfpins.exe", "jxdi.exe", "KvPfw.exe"})
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, StandinKey(program).c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRunOnce);
        DeleteValue(kCurrentVersion, u"DevicePath");
        // No saved settings of an earlier test's update.
        for (const char16_t* driver : {u"kvlwf", u"kvwfp", u"KvCfw"})
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kDriverBackup) + u"\\" + driver).c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDriverBackup);
        ASSERT_EQ(rxtest::Reprovision({"product.reg", "KvPfw", "kvlwf", "kvwfp"}), 0);
        m_mark = JournalMark();
    }

    // The settings the driver update builds.
    static KvPfwInstallParam Param()
    {
        KvPfwInstallParam param;
        param.ModulePath = kProductFolder;
        param.DriverSrcPath = std::u16string(kProductFolder) + u"Drivers";
        return param;
    }

    // The exit codes the program's runs of the kind ("Install", "Uninstall", "DeleteInf") take.
    static void Script(const std::string& program, const char16_t* kind, const std::vector<std::u16string>& codes)
    {
        SetList(StandinKey(program), (std::u16string(kind) + u"ExitCodes").c_str(), codes);
    }

    // What the program journalled of its runs since the test began.
    std::vector<std::string> Runs(const std::string& program) const { return Journalled(program, m_mark); }
    // The runs whose command line holds the text.
    size_t CountRuns(const std::string& program, const std::string& text) const
    {
        size_t count = 0;
        for (const auto& run : Runs(program))
            count += run.find(text) != std::string::npos;
        return count;
    }

    long long m_mark = 0;
};
} // namespace firewall_test
