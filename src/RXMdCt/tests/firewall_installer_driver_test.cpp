// The installer's driver operations through the real driver programs: the command lines they
// are run with, and what each sequence of exit codes makes of the result, the reruns, the
// OEM INF deletions, "DevicePath" and the RunOnce key.
#include "firewall_machine.h"

#include "RX_ResultCodes.h"

namespace
{
using namespace firewall_test;

constexpr const char16_t* kOldDevicePath = u"%SystemRoot%\\inf;C:\\Vendor";

class InstallerDrivers : public FirewallMachine
{
protected:
    // A fresh machine has the drivers; the install table starts without the LWF driver.
    void SetUp() override
    {
        FirewallMachine::SetUp();
        NextRow();
    }

    // What one row of a table starts from: no LWF driver, no RunOnce key, no "DevicePath".
    void NextRow()
    {
        RemoveService(u"kvlwf");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRunOnce);
        DeleteValue(kCurrentVersion, u"DevicePath");
        m_mark = JournalMark();
    }

    HRESULT InstallLwf(CKvPfwInstaller& installer)
    {
        return installer.InstallDriver(u"kvlwfins.exe", kDriverFolder, u"kvlwf.inf", kInfKey, u"InfNameOfLwf");
    }
};

TEST_F(InstallerDrivers, InstallExitCodeSequences)
{
    struct Row
    {
        const char* name;
        std::vector<std::u16string> codes;
        std::optional<std::u16string> devicePathBefore; // REG_EXPAND_SZ; nothing: missing
        HRESULT result;
        size_t installs, deletes;
        std::optional<std::u16string> devicePathAfter;
        bool runOnce;
    };
    const std::u16string kPrefixed = u"%SystemRoot%\\inf;C:\\Drivers";
    const Row rows[] = {
        {"success", {}, u"C:\\Drivers", RX::Result::kSuccess, 1, 0, u"C:\\Drivers", false},
        {"restart", {u"0x20010001"}, {}, RX::Result::kRestartNeeded, 1, 0, {}, false},
        {"other success code", {u"0x00000005"}, {}, RX::Result::kSuccess, 1, 0, {}, false},
        {"oem inf deleted, then success", {u"0xA0010100", u"0"}, u"C:\\Drivers", RX::Result::kSuccess, 2, 1,
         kPrefixed, false},
        {"missing DevicePath gets the prefix", {u"0xA0010100", u"0"}, {}, RX::Result::kSuccess, 2, 1,
         u"%SystemRoot%\\inf;", false},
        {"prefix not put twice", {u"0xA0010100", u"0"}, kPrefixed, RX::Result::kSuccess, 2, 1, kPrefixed, false},
        {"oem inf code twice", {u"0xA0010100", u"0xA0010100"}, u"C:\\Drivers", RX::Result::kFailed, 2, 1, kPrefixed,
         false},
        {"runonce, then restart", {u"0xA0010200", u"0x20010001"}, {}, RX::Result::kRestartNeeded, 2, 0, {}, true},
        {"runonce code twice", {u"0xA0010200", u"0xA0010200"}, {}, RX::Result::kFailed, 2, 0, {}, true},
        {"restart before install", {u"0xA0010400"}, {}, RX::Result::kRestartBeforeInstall, 1, 0, {}, false},
        {"other failure", {u"0xE0000001"}, {}, RX::Result::kFailed, 1, 0, {}, false},
        {"alternating codes end after four installs",
         {u"0xA0010100", u"0xA0010200", u"0xA0010100", u"0xA0010200", u"0xA0010100", u"0"},
         u"C:\\Drivers",
         RX::Result::kFailed,
         4,
         2,
         kPrefixed,
         true},
        {"alternating, then success on the fourth", {u"0xA0010100", u"0xA0010200", u"0xA0010100", u"0"}, {},
         RX::Result::kSuccess, 4, 2, u"%SystemRoot%\\inf;", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        NextRow();
        if (row.devicePathBefore)
            SetText(kCurrentVersion, u"DevicePath", *row.devicePathBefore, REG_EXPAND_SZ);
        Script("kvlwfins.exe", u"Install", row.codes);
        CKvPfwInstaller installer(kProductFolder, Param());
        EXPECT_EQ(Hex(InstallLwf(installer)), Hex(row.result));
        EXPECT_EQ(CountRuns("kvlwfins.exe", " -i "), row.installs);
        EXPECT_EQ(CountRuns("kvlwfins.exe", " -S;"), row.deletes);
        EXPECT_EQ(Text(kCurrentVersion, u"DevicePath"), row.devicePathAfter);
        EXPECT_EQ(KeyExists(kRunOnce), row.runOnce);
    }
}

TEST_F(InstallerDrivers, AnUnreadableDevicePathIsLeftAsItIs)
{
    SetDword(kCurrentVersion, u"DevicePath", 7); // a value of the wrong type cannot be read
    Script("kvlwfins.exe", u"Install", {u"0xA0010100", u"0"});
    CKvPfwInstaller installer(kProductFolder, Param());
    EXPECT_EQ(Hex(InstallLwf(installer)), Hex(RX::Result::kSuccess));
    EXPECT_EQ(Dword(kCurrentVersion, u"DevicePath"), 7u) << "not overwritten with the prefix alone";
}

TEST_F(InstallerDrivers, UninstallExitCodes)
{
    struct Row
    {
        const char* code;
        HRESULT result;
    };
    const Row rows[] = {{"0", RX::Result::kSuccess},
                        {"0x20010001", RX::Result::kRestartNeeded},
                        {"0x00000007", RX::Result::kSuccess},
                        {"0xA0010100", RX::Result::kFailed},
                        {"0xA0010200", RX::Result::kFailed},
                        {"0xA0010400", RX::Result::kFailed},
                        {"0xE0000001", RX::Result::kFailed}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        Script("jxdi.exe", u"Uninstall", {std::u16string(row.code, row.code + std::strlen(row.code))});
        CKvPfwInstaller installer(kProductFolder, Param());
        EXPECT_EQ(Hex(installer.UninstallCfwDriver()), Hex(row.result));
    }
}

TEST_F(InstallerDrivers, CommandLinesOfTheThreeDrivers)
{
    const std::string folder = "\"C:\\Program Files\\Korvalenti\\Brindlex\\Drivers\\";
    const std::string key = " Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall ";
    RemoveService(u"kvwfp");
    CKvPfwInstaller installer(kProductFolder, Param());
    ASSERT_EQ(installer.InstallWfpAndLwfDriver(), RX::Result::kSuccess);
    ASSERT_EQ(installer.InstallCfwDriver(), RX::Result::kSuccess);
    for (const char16_t* name : {u"kvlwf", u"kvwfp", u"KvCfw"})
    {
        EXPECT_EQ(ServiceSddl(name), kProtectedSddl) << Narrow(name) << " is installed protected";
        Unprotect(name);
    }
    EXPECT_EQ(Text(kInfKey, u"InfNameOfLwf").value_or(u"").substr(0, 3), u"oem");
    ASSERT_EQ(installer.UninstallWfpAndLwfDriver(false), RX::Result::kSuccess);
    ASSERT_EQ(installer.UninstallCfwDriver(), RX::Result::kSuccess);
    for (const char16_t* name : {u"kvlwf", u"kvwfp", u"KvCfw"})
    {
        EXPECT_FALSE(ServiceExists(name)) << Narrow(name);
        EXPECT_FALSE(KeyExists(std::u16string(kServices) + name)) << "the whole subtree goes";
    }
    EXPECT_EQ(Text(kInfKey, u"InfNameOfLwf"), std::nullopt);

    const std::string done = "; mutex 0; exit 0x00000000";
    const std::vector<std::string> lwf = {
        "ran " + folder + "kvlwfins.exe\" -i " + folder + "kvlwf.inf\"" + key + "InfNameOfLwf" + done,
        "ran " + folder + "kvlwfins.exe\" -u kvlwf" + key + "InfNameOfLwf" + done};
    const std::vector<std::string> wfp = {
        "ran " + folder + "kvwfpins.exe\" -i " + folder + "kvwfp.inf\"" + key + "InfNameOfWfp" + done,
        "ran " + folder + "kvwfpins.exe\" -u " + folder + "kvwfp.inf\"" + key + "InfNameOfWfp" + done};
    const std::vector<std::string> cfw = {
        "ran " + folder + "jxdi.exe\" -i " + folder + "kv_cfw.inf\"" + key + "InfNameOfCfw" + done,
        "ran " + folder + "jxdi.exe\" -u kv_cfw" + key + "InfNameOfCfw" + done};
    EXPECT_EQ(Runs("kvlwfins.exe"), lwf);
    EXPECT_EQ(Runs("kvwfpins.exe"), wfp);
    EXPECT_EQ(Runs("jxdi.exe"), cfw);
}

TEST_F(InstallerDrivers, AFailedLwfStepAndTheWfpDriver)
{
    // Installing: a failed LWF driver ends it before the WFP program runs.
    Script("kvlwfins.exe", u"Install", {u"0xE0000001"});
    CKvPfwInstaller installer(kProductFolder, Param());
    EXPECT_EQ(Hex(installer.InstallWfpAndLwfDriver()), Hex(RX::Result::kFailed));
    EXPECT_TRUE(Runs("kvwfpins.exe").empty());

    // Removing: the protected LWF driver refuses, and the WFP driver still goes.
    Restore(); // both drivers back, protected
    Unprotect(u"kvwfp");
    Script("kvwfpins.exe", u"Uninstall", {u"0x20010001"});
    EXPECT_EQ(Hex(installer.UninstallWfpAndLwfDriver(true)), Hex(RX::Result::kFailed));
    EXPECT_EQ(CountRuns("kvlwfins.exe", "exit 0xE0000005"), 1u);
    EXPECT_TRUE(ServiceExists(u"kvlwf"));
    EXPECT_FALSE(ServiceExists(u"kvwfp"));

    // Both succeeding, one asking for a restart.
    Restore();
    Unprotect(u"kvlwf");
    Unprotect(u"kvwfp");
    Script("kvwfpins.exe", u"Uninstall", {u"0x20010001"});
    EXPECT_EQ(Hex(installer.UninstallWfpAndLwfDriver(true)), Hex(RX::Result::kRestartNeeded));
}
} // namespace
