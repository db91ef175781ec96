// The firewall's full installation and removal on a provisioned machine: the pre-set
// configuration, the drivers and the service "KvPfw", stopping it, and the clean-up of the
// firewall's registry sections.
#include "firewall_machine.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "KvComn_StorageKey.h"
#include "RX_ResultCodes.h"
#include "os_version.h"
#include "recorder_install.h"
#include "standin_install.h"

#include <filesystem>

namespace
{
using namespace firewall_test;

constexpr const char16_t* kPfwKey = u"Software\\Korvalenti\\QDX\\PFW";
constexpr const char16_t* kFirewall2 = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall";
constexpr const char16_t* kFirewall1 = u"Software\\Korvalenti\\Brindlex\\1\\RXSrv\\Firewall";
const std::u16string kIni = std::u16string(kProductFolder) + u"KvPfw.ini";

std::u16string Ini(const char16_t* section, const char16_t* name)
{
    char16_t buffer[256] = {};
    GetPrivateProfileStringW(section, name, u"(missing)", buffer, 256, kIni.c_str());
    return buffer;
}

class FirewallService : public FirewallMachine
{
protected:
    void SetUp() override
    {
        FirewallMachine::SetUp();
        // The firewall's key as provisioning leaves it, without what earlier tests configured.
        rxtest::RemoveTree(HKEY_LOCAL_MACHINE, kPfwKey);
        SetText(kPfwKey, u"InstallPath", kProductFolder);
        std::filesystem::remove(std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Program Files" /
                                "Korvalenti" / "Brindlex" / "KvPfw.ini");
    }
    void TearDown() override { rxtest::EndService(u"KvPfw"); }

    // A machine without the firewall: no service, no drivers.
    void RemoveFirewall()
    {
        for (const char16_t* name : {u"KvPfw", u"kvlwf", u"kvwfp"})
            RemoveService(name);
        m_mark = JournalMark();
    }

    // Runs one operation on an installer that has its library loaded.
    template <typename Operation>
    HRESULT WithInstaller(const KvPfwInstallParam& param, Operation operation)
    {
        CKvPfwInstaller installer(kProductFolder, param);
        HRESULT hr = installer.Initialize();
        if (SUCCEEDED(hr))
            hr = operation(installer);
        installer.Uninitialize();
        return hr;
    }

    bool StartFirewallService()
    {
        winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        winsim::UniqueScHandle service(OpenServiceW(manager.Get(), u"KvPfw", SERVICE_START));
        if (!service || !StartServiceW(service.Get(), 0, nullptr))
            return false;
        for (int i = 0; i < 200 && rxtest::ServiceState(u"KvPfw") != SERVICE_RUNNING; ++i)
            Sleep(50);
        return rxtest::ServiceState(u"KvPfw") == SERVICE_RUNNING;
    }
};

TEST_F(FirewallService, InstallWritesThePreSetConfigurationAndRegistersEverything)
{
    RemoveFirewall();
    KvPfwInstallParam param = Param();
    param.ServiceSessionLogEnable = true;
    param.ServiceSessionLogLevel = 0x111;
    param.ServiceSessionLogFolder = u"C:\\Logs\\Service";
    param.InteractiveSessionLogFolder = u"C:\\Logs\\Desktop";
    param.Feature = 0x1234;
    param.uiGssPassModeEnable = 2;
    param.uiEnableStealthMode = 1;
    param.Ipv6Enable = false;
    EXPECT_EQ(Hex(WithInstaller(param, [](CKvPfwInstaller& i) { return i.Install(); })), Hex(RX::Result::kSuccess));

    EXPECT_EQ(Ini(u"ServiceSession", u"LogFolder"), u"C:\\Logs\\Service");
    EXPECT_EQ(Ini(u"InteractiveSession", u"LogFolder"), u"C:\\Logs\\Desktop");
    EXPECT_EQ(Ini(u"ServiceSession", u"Enable"), u"1");
    EXPECT_EQ(Ini(u"InteractiveSession", u"Enable"), u"0");
    EXPECT_EQ(Ini(u"ServiceSession", u"Level"), u"273");
    EXPECT_EQ(Ini(u"InteractiveSession", u"Level"), u"256");
    const std::pair<const char16_t*, DWORD> values[] = {{u"Feature", 0x1234},
                                                        {u"Feature_ActionCtrl", 4},
                                                        {u"WscRegistOnInstall", 0},
                                                        {u"EnableGssPassMode", 2},
                                                        {u"EnableStealthMode", 1}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(Dword(kPfwKey, name), value) << Narrow(name);

    EXPECT_EQ(Journalled("KvPfwApi.dll", m_mark).front(), "kvPfwIpv6Enable(0, 0) = 0");
    EXPECT_NE(CountRuns("kvlwfins.exe", " -i "), 0u);
    EXPECT_NE(CountRuns("kvwfpins.exe", " -i "), 0u);
    for (const char16_t* name : {u"kvlwf", u"kvwfp", u"KvPfw"})
        EXPECT_TRUE(ServiceExists(name)) << Narrow(name);
    EXPECT_TRUE(StartFirewallService()) << "the service runs the installed program";
}

TEST_F(FirewallService, AFailedServiceRegistrationRemovesTheDriversAgain)
{
    const struct
    {
        const char* name;
        std::vector<std::u16string> uninstallCodes;
        HRESULT result;
        bool lwfStays;
    } rows[] = {{"removed", {}, RX::Result::kLibraryCallFailed, false},
                {"removal asks for a restart", {u"0x20010001"}, RX::Result::kRestartBeforeInstall, false},
                {"removal fails", {u"0xE0000001"}, RX::Result::kLibraryCallFailed, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restore();
        RemoveFirewall();
        SetList(StandinKey("KvPfwApi.dll"), u"Fail", {u"kvPfwSrvInstall"});
        Script("kvlwfins.exe", u"Uninstall", row.uninstallCodes);
        EXPECT_EQ(Hex(WithInstaller(Param(), [](CKvPfwInstaller& i) { return i.Install(); })), Hex(row.result));
        EXPECT_EQ(CountRuns("kvlwfins.exe", " -u "), 1u);
        EXPECT_EQ(ServiceExists(u"kvlwf"), row.lwfStays);
        if (row.lwfStays)
        {
            EXPECT_EQ(ServiceSddl(u"kvlwf"), kProtectedSddl) << "a driver that stays is protected again";
        }
        EXPECT_FALSE(ServiceExists(u"kvwfp"));
    }
}

TEST_F(FirewallService, UninstallStopsAtAFailureOnlyWhenNotKeepingGoing)
{
    for (const bool keepGoing : {false, true})
    {
        SCOPED_TRACE(keepGoing ? "keep going" : "stop at the first failure");
        Restore();
        SetText(kFirewall2 + std::u16string(u"\\StreamScan"), u"Probe", u"x");
        SetList(StandinKey("KvPfwApi.dll"), u"Fail", {u"kvPfwSrvUninstall"});
        EXPECT_EQ(Hex(WithInstaller(Param(), [&](CKvPfwInstaller& i) { return i.Uninstall(keepGoing); })),
                  Hex(RX::Result::kLibraryCallFailed));
        EXPECT_EQ(ServiceSddl(u"KvPfw"), kProtectedSddl) << "what is left is protected again";
        for (const char16_t* driver : {u"kvlwf", u"kvwfp"})
        {
            EXPECT_EQ(ServiceExists(driver), !keepGoing) << Narrow(driver);
            if (!keepGoing)
            {
                EXPECT_EQ(ServiceSddl(driver), kProtectedSddl) << Narrow(driver);
            }
        }
        EXPECT_EQ(KeyExists(kFirewall2), !keepGoing);
        EXPECT_EQ(KeyExists(kPfwKey), !keepGoing);
    }

    Restore();
    EXPECT_EQ(Hex(WithInstaller(Param(), [](CKvPfwInstaller& i) { return i.Uninstall(false); })),
              Hex(RX::Result::kSuccess));
    for (const char16_t* name : {u"kvlwf", u"kvwfp", u"KvPfw"})
        EXPECT_FALSE(ServiceExists(name)) << Narrow(name);
}

TEST_F(FirewallService, StopEndsTheServiceAndItsProgram)
{
    auto stop = [&] { return WithInstaller(Param(), [](CKvPfwInstaller& i) { return i.Stop(); }); };

    // Nothing runs: nothing to end.
    EXPECT_EQ(Hex(stop()), Hex(RX::Result::kNothingFound));
    SetText(kPfwKey, u"InstallPath", u"");
    EXPECT_EQ(Hex(stop()), Hex(RX::Result::kSuccess)) << "no install path, nothing ended";

    // A running service is stopped through the library, and its program, which stays after the
    // service has stopped, is ended by its path.
    SetText(kPfwKey, u"InstallPath", u"C:\\Program Files\\Korvalenti\\Brindlex");
    rxtest::SetBehaviour("KvPfw.exe", u"StayAfterStop", 1);
    ASSERT_TRUE(StartFirewallService());
    EXPECT_EQ(Hex(stop()), Hex(RX::Result::kSuccess));
    EXPECT_EQ(rxtest::ServiceState(u"KvPfw"), static_cast<DWORD>(SERVICE_STOPPED));

    // A service the library does not see is ended by its path.
    ASSERT_TRUE(StartFirewallService());
    SetList(StandinKey("KvPfwApi.dll"), u"Fail", {u"kvPfwIsRunning"});
    EXPECT_EQ(Hex(stop()), Hex(RX::Result::kSuccess));
    for (int i = 0; i < 100 && rxtest::ServiceState(u"KvPfw") != SERVICE_STOPPED; ++i)
        Sleep(50);
    EXPECT_EQ(rxtest::ServiceState(u"KvPfw"), static_cast<DWORD>(SERVICE_STOPPED));
    const auto calls = Journalled("KvPfwApi.dll", m_mark);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "kvPfwSrvStop() = 0"), 1) << "only the seen service";
}

TEST_F(FirewallService, CleanupRemovesBothVersionsSections)
{
    SetDword(kFirewall1 + std::u16string(u"\\StreamScan"), u"Enable", 1);
    SetDword(kFirewall2 + std::u16string(u"\\StreamScan"), u"Enable", 1);
    SetDword(u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ServiceCore", u"Rein", 0);
    CKvPfwInstaller installer(kProductFolder, Param());
    EXPECT_EQ(Hex(installer.Cleanup()), Hex(RX::Result::kSuccess));
    EXPECT_FALSE(KeyExists(kFirewall1));
    EXPECT_FALSE(KeyExists(u"Software\\Korvalenti\\Brindlex\\1\\RXSrv")) << "left empty, so removed";
    EXPECT_FALSE(KeyExists(kFirewall2));
    EXPECT_TRUE(KeyExists(u"Software\\Korvalenti\\Brindlex\\2\\RXSrv")) << "still holds other sections";
    EXPECT_FALSE(KeyExists(u"Software\\Korvalenti\\QDX"));
    EXPECT_TRUE(KeyExists(u"Software\\Korvalenti\\Brindlex"));
}

TEST_F(FirewallService, BeforeWindows6NoStealthModeIsWritten)
{
    rxtest::ScopedOsVersion xp("XP", KvCommon::Platform::ForgetVersionData);
    ASSERT_TRUE(xp.Ok());
    KvPfwInstallParam param = Param();
    param.uiEnableStealthMode = 1;
    EXPECT_EQ(Hex(WithInstaller(param, [](CKvPfwInstaller& i) { return i.ApplyPreSetConfig(); })),
              Hex(RX::Result::kSuccess));
    EXPECT_EQ(Dword(kPfwKey, u"Feature"), 0xFFE5u);
    EXPECT_EQ(Dword(kPfwKey, u"EnableStealthMode"), std::nullopt);
}

TEST_F(FirewallService, TheLibraryMustBeLoaded)
{
    CKvPfwInstaller installer(kProductFolder, Param());
    EXPECT_EQ(Hex(installer.Stop()), Hex(RX::Result::kLibraryNotLoaded));
    EXPECT_EQ(Hex(installer.InstallService()), Hex(RX::Result::kLibraryNotLoaded));
    EXPECT_EQ(Hex(installer.UninstallService()), Hex(RX::Result::kLibraryNotLoaded));
    EXPECT_EQ(Hex(installer.ApplyPreSetConfig()), Hex(RX::Result::kLibraryNotLoaded));
    EXPECT_TRUE(ServiceExists(u"kvlwf")) << "nothing was touched";
}
} // namespace

namespace
{
using namespace firewall_test;
using rxtest::Recorder;

TEST_F(FirewallMachine, DumpPreSetConfigTracesOnlyWhenFactsAreLogged)
{
    Recorder recorder("DumpRecorder");
    ASSERT_TRUE(recorder.Loaded());
    const std::u16string location = u"Software\\FirewallDumpTest";
    for (const DWORD mask : {0x100u, 0x10u})
    {
        for (const char16_t* session : {u"\\InteractiveSession", u"\\ServiceSession"})
        {
            SetDword(location + session, u"Enable", 1);
            SetDword(location + session, u"Level", mask);
        }
        ASSERT_TRUE(KvCommon::DebugLog::Global().Initialize(
            u"RXMdCt", KvCommon::Storage::Key(HKEY_LOCAL_MACHINE, location.c_str()), recorder.Folder()));
        recorder.State().lines.clear();
        CKvPfwInstaller installer(kProductFolder, Param());
        installer.DumpPreSetConfig(Param());
        std::vector<std::u16string> lines;
        for (const auto& line : recorder.State().lines)
            if (line.text.find(u"CKvPfwInstaller::DumpPreSetConfig() - ") != std::u16string::npos)
                lines.push_back(line.text);
        KvCommon::DebugLog::Global().Uninitialize();
        if (mask != 0x10)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_NE(lines[0].find(u"ModulePath: [C:\\Program Files\\Korvalenti\\Brindlex\\]"), std::u16string::npos);
        EXPECT_NE(lines[6].find(u"Feature: [0x0000ffe5]"), std::u16string::npos);
        EXPECT_NE(lines[9].find(u"Ipv6Enable: [true]"), std::u16string::npos);
        EXPECT_NE(lines[11].find(u"uiEnableStealthMode: [0x00000000]"), std::u16string::npos);
    }
}
} // namespace
