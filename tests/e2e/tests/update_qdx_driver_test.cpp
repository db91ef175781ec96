// "UpdateQDXDriver" end to end: RXMdCt reinstalls the firewall's drivers of a provisioned
// machine through the real driver programs and the firewall API library, and answers with
// its exit code; a failed reinstall leaves the fallback's registry values.
#include "../product_fixture.h"

#include <chrono>
#include <cstdio>

namespace
{
constexpr const char* kStandins = "HKLM\\Software\\WinSim\\Standins\\";
constexpr const char* kStreamScan = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
constexpr const char* kManagedModeUpdate = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ManagedMode\\Update";

class UpdateQDXDriver : public e2e::ProductTest
{
protected:
    uint32_t Update()
    {
        auto code = RunRXMdCt({"/UpdateQDXDriver"});
        return code.value_or(0xFFFFFFFF);
    }
    // A REG_MULTI_SZ setting of a stand-in (strings separated by "\0", as reg.exe takes them).
    void SetList(const std::string& standin, const std::string& name, const std::string& list)
    {
        auto r = Winsim({"reg", "add", kStandins + standin, "/v", name, "/t", "REG_MULTI_SZ", "/d", list, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string Query(const std::string& key, const std::string& name)
    {
        return Winsim({"reg", "query", key, "/v", name}).output;
    }
    std::string Journal() { return Winsim({"journal"}).output; }
};

std::string Hex(uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

TEST_F(UpdateQDXDriver, ReinstallsBothDrivers)
{
    EXPECT_EQ(Hex(Update()), "0x00000000");
    const std::string journal = Journal();
    for (const char* line : {"kvlwfins.exe\" -u kvlwf ", "kvlwfins.exe\" -i ", "kvwfpins.exe\" -u \"",
                             "kvwfpins.exe\" -i ", "kvPfwIpv6Enable(0, 1) = 0"})
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    for (const char* driver : {"kvlwf", "kvwfp"})
        EXPECT_NE(Winsim({"sc", "qc", driver}).output.find("KERNEL_DRIVER"), std::string::npos) << driver;
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("ERROR"), std::string::npos) << "no fallback";
}

TEST_F(UpdateQDXDriver, ARestartNeededAtInstall)
{
    SetList("kvwfpins.exe", "InstallExitCodes", "0x20010001");
    EXPECT_EQ(Hex(Update()), "0x0004020E");
}

TEST_F(UpdateQDXDriver, AFailedReinstallFallsBack)
{
    SetList("kvlwfins.exe", "InstallExitCodes", "0xE0000001");
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("0x1b"), std::string::npos);
    EXPECT_NE(Query(kStreamScan, "Enable").find("REG_DWORD    0x0"), std::string::npos);

    const std::string stamp = Query(kStreamScan, "LastUpdateTimeOfEnable");
    const size_t at = stamp.find("REG_QWORD    0x");
    ASSERT_NE(at, std::string::npos) << stamp;
    const unsigned long long fileTime = std::stoull(stamp.substr(at + 15), nullptr, 16);
    const long long unixSeconds = static_cast<long long>(fileTime / 10000000ULL) - 11644473600LL;
    const long long runSeconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_LE(std::llabs(unixSeconds - runSeconds), 30) << stamp;
}

TEST_F(UpdateQDXDriver, AFailedIpv6SwitchFallsBackBeforeAnyInstall)
{
    SetList("KvPfwApi.dll", "Fail", "kvPfwIpv6Enable");
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    const std::string journal = Journal();
    EXPECT_NE(journal.find("kvlwfins.exe\" -u "), std::string::npos) << journal;
    EXPECT_EQ(journal.find(" -i "), std::string::npos) << journal;
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("0x1b"), std::string::npos);
}

TEST_F(UpdateQDXDriver, AnEmptyVersionTouchesNothing)
{
    auto r = Winsim({"reg", "add", "HKLM\\Software\\Korvalenti\\Brindlex", "/v", "Version", "/t", "REG_SZ", "/d", "",
                     "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Hex(Update()), "0x80040201");
    const std::string journal = Journal();
    EXPECT_EQ(journal.find("ins.exe: ran"), std::string::npos) << journal;
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("ERROR"), std::string::npos) << "no fallback";
}

TEST_F(UpdateQDXDriver, BeforeWindows6TheCfwDriverIsReinstalled)
{
    ASSERT_EQ(Winsim({"init", "--os", "XP"}).status, 0);
    EXPECT_EQ(Hex(Update()), "0x00000000");
    const std::string journal = Journal();
    EXPECT_NE(journal.find("jxdi.exe\" -u kv_cfw Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall InfNameOfCfw"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("jxdi.exe\" -i \"C:\\Program Files\\Korvalenti\\Brindlex\\Drivers\\kv_cfw.inf\""),
              std::string::npos)
        << journal;
    EXPECT_EQ(journal.find("kvlwfins.exe: ran"), std::string::npos) << journal;
    EXPECT_NE(Query("HKLM\\System\\CurrentControlSet\\Services\\KvCfw\\Parameters", "MaxSessionCount").find("0x800"),
              std::string::npos);
}
} // namespace
