// The driver update on a provisioned machine: the drivers removed and installed again under
// the lifted protection, their settings kept, and the result and fallback flag of each way it
// can end.
#include "firewall_machine.h"

#include "RX_ResultCodes.h"

#include <algorithm>
#include <string_view>

namespace
{
using namespace firewall_test;

constexpr const char16_t* kProductKey = u"Software\\Korvalenti\\Brindlex";
const std::u16string kLwfParameters = std::u16string(kServices) + u"kvlwf\\Parameters";
const std::u16string kWfpParameters = std::u16string(kServices) + u"kvwfp\\Parameters";

class DriverUpdate : public FirewallMachine
{
protected:
    // Runs the update as the verb does; the result, and the fallback flag in *fallback.
    HRESULT Update(bool* fallback)
    {
        *fallback = true; // the update must clear it
        CKvPfwInstaller installer(kProductFolder, Param());
        HRESULT hr = installer.Initialize();
        if (SUCCEEDED(hr))
            hr = installer.UpdateDriver(fallback);
        installer.Uninitialize();
        return hr;
    }
};

TEST_F(DriverUpdate, ReinstallsBothDriversWithTheirSettings)
{
    SetDword(kLwfParameters, u"DebugCtrl", 3);
    SetDword(kWfpParameters, u"Unrelated", 9);
    SetText(kWfpParameters, u"TraceFilePath", u"%SystemRoot%\\Temp\\kvwfp.log", REG_EXPAND_SZ);
    bool fallback = true;
    EXPECT_EQ(Hex(Update(&fallback)), Hex(RX::Result::kSuccess));
    EXPECT_FALSE(fallback);

    for (const char16_t* name : {u"kvlwf", u"kvwfp"})
        EXPECT_EQ(ServiceSddl(name), kProtectedSddl) << Narrow(name) << " is back, protected";
    EXPECT_EQ(Dword(kLwfParameters, u"DebugCtrl"), 3u);
    EXPECT_EQ(Text(kLwfParameters, u"TraceFilePath"), u"C:\\Windows\\Temp\\kvlwf.log");
    EXPECT_EQ(ValueType(kLwfParameters, u"TraceFilePath"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Text(kWfpParameters, u"TraceFilePath"), u"%SystemRoot%\\Temp\\kvwfp.log");
    EXPECT_EQ(ValueType(kWfpParameters, u"TraceFilePath"), static_cast<DWORD>(REG_EXPAND_SZ)) << "kept its type";
    EXPECT_EQ(Dword(kWfpParameters, u"DebugCtrl"), std::nullopt) << "a DebugCtrl of 0 is not written back";
    EXPECT_EQ(Dword(kWfpParameters, u"Unrelated"), std::nullopt) << "the old subtree went with the driver";
    EXPECT_EQ(Dword(StandinKey("KvPfwApi.dll"), u"Ipv6Enable"), 1u);

    // Each program ran twice (-u, -i) while the update held the action mutex.
    for (const char* program : {"kvlwfins.exe", "kvwfpins.exe"})
    {
        const auto runs = Runs(program);
        ASSERT_EQ(runs.size(), 2u) << program;
        EXPECT_NE(runs[0].find(" -u "), std::string::npos) << runs[0];
        EXPECT_NE(runs[1].find(" -i "), std::string::npos) << runs[1];
        for (const auto& run : runs)
            EXPECT_NE(run.find("; mutex 258; exit 0x00000000"), std::string::npos) << run;
    }
    winsim::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, u"Global\\RX_MUTEXNAME_SERVICE_SECURITY_KVPFW"));
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0) << "free once the update returned";
    ReleaseMutex(mutex.Get());
}

TEST_F(DriverUpdate, ResultsAndFallback)
{
    using Drivers = std::vector<const char16_t*>;
    const Drivers both = {u"kvlwf", u"kvwfp"};
    struct Row
    {
        const char* name;
        std::optional<std::u16string> version; // nothing: the value is missing
        const char* failingExport;
        const char* program;
        const char16_t* kind;
        std::u16string code;
        HRESULT result;
        bool fallback;
        size_t uninstalls, installs; // of kvlwfins.exe
        Drivers left;                // the drivers still there afterwards
    };
    const Row rows[] = {
        {"restart after install", u"2.0", nullptr, "kvwfpins.exe", u"Install", u"0x20010001",
         RX::Result::kRestartNeeded, false, 1, 1, both},
        {"restart after uninstall", u"2.0", nullptr, "kvlwfins.exe", u"Uninstall", u"0x20010001",
         RX::Result::kRestartNeeded, false, 1, 1, both},
        {"version empty", u"", nullptr, nullptr, nullptr, u"", RX::Result::kFailed, false, 0, 0, both},
        {"version missing", {}, nullptr, nullptr, nullptr, u"", RX::Result::kFailed, false, 0, 0, both},
        {"major version with a blank", u"2 .0", nullptr, nullptr, nullptr, u"", RX::Result::kFailed, false, 0, 0,
         both},
        {"no major version", u".5", nullptr, nullptr, nullptr, u"", RX::Result::kEmptyArgument, false, 0, 0, both},
        // A failed uninstall that removed the other driver all the same.
        {"uninstall fails", u"2.0", nullptr, "kvlwfins.exe", u"Uninstall", u"0xE0000001", RX::Result::kFailed, true,
         1, 0, {u"kvlwf"}},
        {"second uninstall fails", u"2.0", nullptr, "kvwfpins.exe", u"Uninstall", u"0xE0000001", RX::Result::kFailed,
         true, 1, 0, {u"kvwfp"}},
        {"ipv6 switch fails", u"2.0", "kvPfwIpv6Enable", nullptr, nullptr, u"", RX::Result::kLibraryCallFailed, true,
         1, 0, {}},
        {"reinstall fails", u"2.0", nullptr, "kvlwfins.exe", u"Install", u"0xE0000001", RX::Result::kFailed, true, 1,
         1, {}},
        {"reinstall needs a restart first", u"2.0", nullptr, "kvlwfins.exe", u"Install", u"0xA0010400",
         RX::Result::kRestartBeforeInstall, true, 1, 1, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restore();
        if (row.version)
            SetText(kProductKey, u"Version", *row.version);
        else
            DeleteValue(kProductKey, u"Version");
        if (row.failingExport)
            SetList(StandinKey("KvPfwApi.dll"), u"Fail", {std::u16string(row.failingExport, row.failingExport +
                                                                             std::strlen(row.failingExport))});
        if (row.program)
            Script(row.program, row.kind, {row.code});
        bool fallback = !row.fallback;
        EXPECT_EQ(Hex(Update(&fallback)), Hex(row.result));
        EXPECT_EQ(fallback, row.fallback);
        EXPECT_EQ(CountRuns("kvlwfins.exe", " -u "), row.uninstalls);
        EXPECT_EQ(CountRuns("kvlwfins.exe", " -i "), row.installs);
        // Whatever road the update took, the drivers that are left are protected.
        for (const char16_t* name : row.left)
            EXPECT_EQ(ServiceSddl(name), kProtectedSddl) << Narrow(name);
        // The others are gone, even where their "Parameters" key was written back.
        for (const char16_t* name : both)
        {
            const bool left = std::any_of(row.left.begin(), row.left.end(),
                                          [name](const char16_t* l) { return std::u16string_view(l) == name; });
            EXPECT_EQ(ServiceExists(name), left) << Narrow(name);
        }
        SetText(kProductKey, u"Version", u"2.0");
    }
}

TEST_F(DriverUpdate, TheUninstallKeyFollowsTheInstalledMajorVersion)
{
    SetText(kProductKey, u"Version", u"3.1");
    bool fallback = false;
    Update(&fallback);
    EXPECT_EQ(CountRuns("kvlwfins.exe", " -u kvlwf Software\\Korvalenti\\Brindlex\\3\\RXSrv\\Firewall InfNameOfLwf"), 1u);
    SetText(kProductKey, u"Version", u"2.0");
}

TEST_F(DriverUpdate, TheAccessCheckCreatesAMissingParametersKey)
{
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kWfpParameters.c_str()), ERROR_SUCCESS);
    CKvPfwInstaller installer(kProductFolder, Param());
    EXPECT_EQ(installer.CheckDriverRegistryAccess(), RX::Result::kSuccess);
    EXPECT_EQ(Text(kWfpParameters, u"TraceFilePath"), u"");
    EXPECT_EQ(Text(kLwfParameters, u"TraceFilePath"), u"C:\\Windows\\Temp\\kvlwf.log") << "written back unchanged";
}
} // namespace
