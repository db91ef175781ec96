// Each failure the stand-ins can be set to (README, "Driving the failure roads") that an action
// verb reaches, set once on a machine whose settings are all the administrator's own: the run
// answers the failure's code, and once the setting is removed the next run answers the verb's
// success and leaves what a run without a failure leaves: every kept setting back with its type
// and bytes, the services and drivers there, protected and in their states, no mark left,
// nothing recorded twice. Every export of the stand-in libraries the verb calls has its row.
#include "product_fixture.h"
#include "verb_roads.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>

namespace
{
constexpr const char* kStandins = "HKLM\\Software\\WinSim\\Standins\\";

struct Failure
{
    std::vector<rxtest::Setting> settings;
    uint32_t code; // what the run with them answers
};

rxtest::Setting Standin(const std::string& file, const std::string& name, const std::string& data,
                        const std::string& type = "REG_MULTI_SZ")
{
    return {kStandins + file, name, type, data};
}

Failure Fails(const std::string& library, const std::string& exportName, uint32_t code)
{
    return {{Standin(library, "Fail", exportName)}, code};
}

// A driver program's exit codes, one run each: a code with the top bit set fails that run.
constexpr uint32_t kRestart = 0x0004020E;  // a driver program asked for a restart
constexpr uint32_t kRemoved = 0x8004021C;  // a driver removed and not installed again
constexpr uint32_t kFailed = 0x80040201;
constexpr uint32_t kKilled = 9; // the stand-in killed the run

std::vector<Failure> DriverProgram(const std::string& program, bool removesAnother)
{
    return {
        // A failed removal leaves the driver; the other one's removal goes on.
        {{Standin(program, "UninstallExitCodes", "0xE0000001")}, removesAnother ? kRemoved : kFailed},
        {{Standin(program, "UninstallExitCodes", "0xE0000005")}, removesAnother ? kRemoved : kFailed},
        {{Standin(program, "UninstallExitCodes", "0xA0010400")}, removesAnother ? kRemoved : kFailed},
        {{Standin(program, "UninstallExitCodes", "0x20010001")}, kRestart},
        {{Standin(program, "InstallExitCodes", "0xE0000001")}, kRemoved},
        {{Standin(program, "InstallExitCodes", "0xA0010400")}, kRemoved},
        {{Standin(program, "InstallExitCodes", "0x20010001")}, kRestart},
        // The two codes the install recovers from: the OEM INF deleted (-S), the RunOnce key made;
        // once each, then the install runs again.
        {{Standin(program, "InstallExitCodes", "0xA0010100")}, 0},
        {{Standin(program, "InstallExitCodes", "0xA0010200")}, 0},
        {{Standin(program, "InstallExitCodes", "0xA0010100\\00xA0010100")}, kRemoved},
        {{Standin(program, "InstallExitCodes", "0xA0010100"), Standin(program, "DeleteInfExitCodes", "0xE0000001")}, 0},
    };
}

std::vector<Failure> Rows(const std::string& road)
{
    std::vector<Failure> rows;
    auto add = [&](std::vector<Failure> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    if (road == "UpdateQDXDriver")
    {
        add(DriverProgram("kvlwfins.exe", true));
        add(DriverProgram("kvwfpins.exe", true));
        add({Fails("KvPfwApi.dll", "kvPfwIpv6Enable", kRemoved),
             // Both removals fail: nothing is gone.
             {{Standin("kvlwfins.exe", "UninstallExitCodes", "0xE0000005"),
               Standin("kvwfpins.exe", "UninstallExitCodes", "0xE0000005")},
              kFailed}});
    }
    else if (road == "UpdateQDXDriverBeforeWindows6")
    {
        // Its one driver's removal failing leaves the driver: no fallback, as on Windows 6.0 when
        // both removals fail.
        add(DriverProgram("jxdi.exe", false));
        add({Fails("KvPfwApi.dll", "kvPfwIpv6Enable", kRemoved)});
    }
    else if (road == "UpdateULVRADriver")
    {
        add({Fails("kvengdrv.dll", "KVAV_Configure", kFailed),
             Fails("kvengdrv.dll", "KVAV_QueryServiceInformation", kFailed),
             Fails("kvengdrv.dll", "KVAV_StopService", 0),
             Fails("kvengdrv.dll", "KVAV_UnInstallServiceEx", kFailed),
             Fails("kvengdrv.dll", "KVAV_SetKvBmSrvPath", kRemoved),
             Fails("kvengdrv.dll", "KVAV_InstallServiceEx", kRemoved),
             Fails("kvengdrv.dll", "KVAV_StartServiceEx", kRestart)});
        for (const char* step : {"KVAV_Configure", "KVAV_QueryServiceInformation", "KVAV_StopService",
                                 "KVAV_UnInstallServiceEx", "KVAV_SetKvBmSrvPath", "KVAV_InstallServiceEx",
                                 "KVAV_StartServiceEx"})
            add({{{Standin("kvengdrv.dll", "KillAfter", step)}, kKilled}});
        add({{{Standin("kvengdrv.dll", "KillInside", "KVAV_UnInstallServiceEx")}, kKilled}});
    }
    else if (road == "Start" || road == "Stop")
    {
        // The engine client's set-up and the exclusion fail the verb; what it closes at the end
        // is only logged (a context the engine would not close is kept until the program ends).
        for (const char* step : {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules",
                                 "KVBM_InitializeContext", "KVBM_SetFlagConfig"})
            add({Fails("kvbmcli.dll", step, kFailed)});
        for (const char* step : {"KVBM_DeInitializeContext", "KVBM_DeInitializeModules", "KVBM_Uninit"})
            add({Fails("kvbmcli.dll", step, 0x00040200)});
        if (road == "Start")
            add({{{Standin("KVBXService.exe", "NoMutex", "1", "REG_DWORD")}, kFailed},
                 {{Standin("KVBXService.exe", "FailStart", "1064", "REG_DWORD")}, kFailed},
                 {{Standin("KVBXService.exe", "MutexDelaySeconds", "2", "REG_DWORD")}, 0x00040200},
                 {{Standin("KVBXService.exe", "StartPendingSeconds", "2", "REG_DWORD")}, 0x00040200}});
        else
            // (A "kvcomm" that ignores the stop is only logged, and no later /Stop asks it again:
            // that road keeps it running, by design.)
            add({{{Standin("KVBXService.exe", "StopPendingSeconds", "2", "REG_DWORD")}, 0x00040200},
                 {{Standin("kvcomm.exe", "StopPendingSeconds", "2", "REG_DWORD")}, 0x00040200}});
    }
    return rows;
}

// The exports of the stand-in libraries that the journal says were called.
std::set<std::string> CalledExports(const std::filesystem::path& prefix)
{
    const std::string journal = rxtest::Winsim({"journal"}, prefix).output;
    const std::regex call(" (KvPfwApi\\.dll|kvengdrv\\.dll|kvbmcli\\.dll): (\\w+)\\(");
    std::set<std::string> calls;
    for (auto at = std::sregex_iterator(journal.begin(), journal.end(), call); at != std::sregex_iterator(); ++at)
        calls.insert((*at)[1].str() + " " + (*at)[2].str());
    return calls;
}

// A road's rows, or every `of`-th of them from the `index`-th, for a road with many.
struct Part
{
    const char* road;
    unsigned index = 0;
    unsigned of = 1;
};

void PrintTo(const Part& part, std::ostream* out)
{
    *out << part.road << " " << part.index + 1 << "/" << part.of;
}

class FailureTable : public ::testing::TestWithParam<Part>
{
};

TEST_P(FailureTable, EachFailureAnswersItsCodeAndTheNextRunMendsIt)
{
    const auto& road = rxtest::FindRoad(GetParam().road);
    const rxtest::RoadMachines machines(road);
    ASSERT_TRUE(machines.Ok());
    const auto rows = Rows(road.name);

    auto reference = machines.Fresh();
    ASSERT_TRUE(reference);
    ASSERT_EQ(rxtest::Hex(machines.Run(reference->Folder()).code), rxtest::Hex(road.success));
    for (const auto& call : CalledExports(reference->Folder()))
    {
        const std::string file = call.substr(0, call.find(' ')), name = call.substr(call.find(' ') + 1);
        bool covered = false;
        for (const auto& row : rows)
            for (const auto& setting : row.settings)
                covered = covered || (setting.key == kStandins + file && setting.name == "Fail" && setting.data == name);
        EXPECT_TRUE(covered) << road.name << " calls " << call << ": a row for its failure";
    }
    ASSERT_EQ(machines.Finish(reference->Folder()), "");
    const auto expected = machines.State(reference->Folder(), &road.kept);
    reference.reset();

    for (size_t at = GetParam().index; at < rows.size(); at += GetParam().of)
    {
        const Failure& row = rows[at];
        std::string name;
        for (const auto& setting : row.settings)
            name += (name.empty() ? "" : ", ") + setting.key.substr(setting.key.rfind('\\') + 1) + " " + setting.name +
                    " " + setting.data;
        SCOPED_TRACE(name);
        auto machine = machines.Fresh();
        ASSERT_TRUE(machine);
        ASSERT_TRUE(rxtest::Apply(machine->Folder(), row.settings));
        const auto run = machines.Run(machine->Folder());
        EXPECT_EQ(rxtest::Hex(run.code), rxtest::Hex(row.code)) << run.output;
        std::string wrong = machines.Finish(machine->Folder(), row.settings);
        if (wrong.empty())
            wrong = machines.Settled(expected, machine->Folder(), &road.kept);
        EXPECT_EQ(wrong, "");
    }
}

INSTANTIATE_TEST_SUITE_P(, FailureTable,
                         ::testing::Values(Part{"Start"}, Part{"Stop"}, Part{"UpdateQDXDriver", 0, 2},
                                           Part{"UpdateQDXDriver", 1, 2}, Part{"UpdateQDXDriverBeforeWindows6"},
                                           Part{"UpdateULVRADriver"}),
                         [](const auto& info) {
                             const Part& part = info.param;
                             return std::string(part.road) + (part.of == 1 ? std::string()
                                                                           : "_" + std::to_string(part.index + 1) +
                                                                                 "of" + std::to_string(part.of));
                         });
} // namespace
