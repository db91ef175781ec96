#include "verb_roads.h"

#include "product_fixture.h"
#include "programs.h"

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

namespace rxtest
{
namespace
{
constexpr const char* kServices = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char* kUlvra = "HKLM\\SOFTWARE\\Korvalenti\\ULVRA";
constexpr const char* kProgram = "C:\\Program Files\\Korvalenti\\Brindlex\\RXMdCt.exe";
constexpr const char* kStandins = "HKLM\\Software\\WinSim\\Standins\\";
constexpr const char* kStreamScan = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";

std::string Service(const std::string& name)
{
    return kServices + name;
}

// The administrator's settings of every kind, on every road's machine (the engine's keys hold
// a value of every type already, from provisioning): the drivers' kept values with their types,
// the session counts of the driver before Windows 6.0, a value name of 300 characters, empty
// values, keys nested three deep.
std::vector<Setting> AdministratorsSettings(bool beforeWindows6)
{
    std::vector<Setting> settings = {
        {Service("kvlwf\\Parameters"), "DebugCtrl", "REG_DWORD", "7"},
        {Service("kvlwf\\Parameters"), "TraceFilePath", "REG_EXPAND_SZ", "%SystemRoot%\\Temp\\kvlwf.log"},
        {Service("kvwfp\\Parameters"), "DebugCtrl", "REG_DWORD", "9"},
        {Service("kvwfp\\Parameters"), "TraceFilePath", "REG_SZ", "C:\\Logs\\kvwfp.log"},
        {kUlvra, std::string(300, 'n'), "REG_DWORD", "300"},
        {kUlvra, "Empty", "REG_SZ", ""},
        {kUlvra, "EmptyBinary", "REG_BINARY", ""},
        {kUlvra, "EmptyList", "REG_MULTI_SZ", ""},
        {kUlvra, "Quad", "REG_QWORD", "0x1122334455667788"},
        {std::string(kUlvra) + "\\Rules\\Nested\\Deep", "Rule", "REG_MULTI_SZ", "first\\0second"},
        {std::string(kUlvra) + "\\Rules\\Nested\\Deep", "Bytes", "REG_BINARY", "00ff7f80"},
        {Service("kvcomm\\Parameters"), "LogLevel", "REG_DWORD", "9"},
        {Service("kvcomm\\Parameters\\Nested\\Deep"), "Depth", "REG_DWORD", "3"},
        {Service("KVBMServer\\Parameters"), std::string(300, 'v'), "REG_SZ", "long name"},
        {Service("kvevtmgr\\Parameters"), "Empty", "REG_SZ", ""},
    };
    if (beforeWindows6)
        settings.insert(settings.end(), {{Service("KvCfw\\Parameters"), "MaxBootSessionCount", "REG_DWORD", "4096"},
                                         {Service("KvCfw\\Parameters"), "MaxSessionCount", "REG_DWORD", "8192"},
                                         {Service("KvCfw\\Parameters"), "DebugCtrl", "REG_DWORD", "5"},
                                         {Service("KvCfw\\Parameters"), "TraceFilePath", "REG_EXPAND_SZ",
                                          "%SystemRoot%\\Temp\\kvcfw.log"}});
    return settings;
}

// Custom DACLs the administrator gave services: an entry more for the interactive users, and
// on a driver first an entry SDDL cannot write (a callback ACE denying Everyone the start).
const struct
{
    const char* service;
    const char* sddl;
    bool callbackDenial;
} kCustomDacls[] = {
    {"kvcomm", "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)(A;;RP;;;AU)", false},
    {"KVBMServer", "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)(A;;LCRP;;;AU)",
     false},
    {"kvwfp", "D:P(A;;0xe01fd;;;BA)(A;;0xf01ff;;;SY)(A;;LC;;;IU)", true},
};

std::vector<std::string> Firewall(bool beforeWindows6)
{
    if (beforeWindows6)
        return {Service("KvCfw"), Service("KvPfw")};
    return {Service("kvlwf"), Service("kvwfp"), Service("KvPfw")};
}

const std::vector<std::string> kEngine = {kUlvra, Service("KVBMServer"), Service("kvcomm"), Service("kvactmon"),
                                          Service("kvevtmgr")};
const std::vector<std::string> kFramework = {Service("KVBXService"), Service("kvcomm"), Service("KVBMServer"),
                                             std::string(kStandins) + "kvbmcli.dll\\ExceptionList"};

// The state of a service as `sc query` prints it ("RUNNING"), empty when it prints none.
std::string ServiceState(const std::filesystem::path& prefix, const std::string& service)
{
    std::smatch match;
    const std::string output = Winsim({"sc", "query", service}, prefix).output;
    return std::regex_search(output, match, std::regex("STATE\\s*:\\s*\\d\\s+(\\S+)")) ? match[1].str() : "";
}
} // namespace

const std::vector<VerbRoad>& VerbRoads()
{
    static const std::vector<VerbRoad> roads = {
        {"Start", "/Start", false, {"KVBMServer"}, 0x00040200, {}, 0, kFramework},
        {"Stop", "/Stop", false, {"KVBMServer", "kvcomm", "KVBXService"}, 0x00040200, {}, 0, kFramework},
        {"UpdateQDXDriver", "/UpdateQDXDriver", false, {}, 0, {}, 0, Firewall(false)},
        {"UpdateQDXDriverBeforeWindows6", "/UpdateQDXDriver", true, {}, 0, {}, 0, Firewall(true)},
        {"UpdateQDXDriverFallback",
         "/UpdateQDXDriver",
         false,
         {},
         0,
         {{std::string(kStandins) + "KvPfwApi.dll", "Fail", "REG_MULTI_SZ", "kvPfwIpv6Enable"}},
         0x8004021C,
         Firewall(false)},
        {"UpdateULVRADriver", "/UpdateULVRADriver", false, {}, 0, {}, 0, kEngine},
    };
    return roads;
}

const VerbRoad& FindRoad(const std::string& name)
{
    for (const auto& road : VerbRoads())
        if (name == road.name)
            return road;
    static const VerbRoad none{"none", "/none"};
    return none;
}

const std::vector<std::string>& StateKeys()
{
    static const std::vector<std::string> keys = {"HKLM\\SYSTEM\\CurrentControlSet\\Services",
                                                  "HKLM\\Software\\Korvalenti", "HKLM\\Software\\WinSim\\Standins"};
    return keys;
}

bool Apply(const std::filesystem::path& prefix, const std::vector<Setting>& settings, bool remove)
{
    for (const auto& s : settings)
    {
        auto r = remove ? Winsim({"reg", "delete", s.key, "/v", s.name, "/f"}, prefix)
                        : Winsim({"reg", "add", s.key, "/v", s.name, "/t", s.type, "/d", s.data, "/f"}, prefix);
        if (r.status != 0)
        {
            std::fprintf(stderr, "%s %s %s: %s", remove ? "reg delete" : "reg add", s.key.c_str(), s.name.c_str(),
                         r.output.c_str());
            return false;
        }
    }
    return true;
}

RoadMachines::RoadMachines(const VerbRoad& road) : m_road(road), m_template(std::string("rx-road-") + road.name)
{
    const auto& prefix = m_template.Folder();
    if (!m_template.Ok() || Provision(prefix) != 0)
        return;
    // Before Windows 6.0 the firewall has its one driver "KvCfw", which provisioning leaves to
    // the first update to install.
    if (road.beforeWindows6 && (Winsim({"init", "--os", "xp"}, prefix).status != 0 || Run(prefix).code != 0u))
        return;
    // A fast clock passes the verbs' waits in moments; a service process gets ten minutes of it
    // to connect.
    const std::vector<Setting> machine = {
        {"HKLM\\Software\\WinSim", "ClockRate", "REG_DWORD", "200"},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", "REG_DWORD", "600000"},
        {kStreamScan, "Enable", "REG_DWORD", "1"},
    };
    if (!Apply(prefix, machine) || !Apply(prefix, AdministratorsSettings(road.beforeWindows6)) ||
        !Apply(prefix, road.failure))
        return;
    for (const auto& dacl : kCustomDacls)
    {
        auto r = dacl.callbackDenial ? rxtest::Run("e2e_service_dacl", {dacl.service, dacl.sddl, "0x10"}, prefix)
                                     : Winsim({"sc", "sdset", dacl.service, dacl.sddl}, prefix);
        if (r.status != 0)
        {
            std::fprintf(stderr, "the DACL of %s: %s", dacl.service, r.output.c_str());
            return;
        }
    }
    m_ok = m_template.Settle();
}

std::unique_ptr<TemporaryMachine> RoadMachines::Fresh() const
{
    auto copy = m_template.Copy();
    if (!copy)
        return nullptr;
    for (const auto& service : m_road.running)
        Winsim({"sc", "start", service}, copy->Folder());
    for (const auto& service : m_road.running)
        for (int i = 0; i < 1000 && ServiceState(copy->Folder(), service) != "RUNNING"; ++i) // 20 s at most
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return copy;
}

VerbRun RoadMachines::Run(const std::filesystem::path& prefix, unsigned long long killBefore) const
{
    std::vector<std::string> variables;
    if (killBefore)
        variables.push_back("WINSIM_KILL_BEFORE=RXMdCt.exe:" + std::to_string(killBefore));
    VerbRun run;
    run.output = rxtest::Run("winsim", {"run", kProgram, m_road.verb}, prefix, variables).output;
    run.killed = run.output.find("winsim: killed before write") != std::string::npos;
    const std::string marker = "exit code 0x";
    if (size_t at = run.output.rfind(marker); !run.killed && at != std::string::npos)
        run.code = static_cast<uint32_t>(std::stoul(run.output.substr(at + marker.size(), 8), nullptr, 16));
    // What a killed run started and did not wait for (a driver program) ends before the next run.
    if (run.killed)
        WaitForPrograms(prefix);
    return run;
}

std::string RoadMachines::Finish(const std::filesystem::path& prefix, const std::vector<Setting>& extra) const
{
    auto expect = [&](uint32_t expected, const char* when) -> std::string {
        const VerbRun run = Run(prefix);
        if (run.code == expected)
            return "";
        return std::string(when) + ": " + Hex(run.code) + ", not " + Hex(expected) + "\n" + run.output;
    };
    if (!m_road.failure.empty())
        if (std::string wrong = expect(m_road.failed, "the run with the failure in place"); !wrong.empty())
            return wrong;
    if (!Apply(prefix, m_road.failure, true) || !Apply(prefix, extra, true))
        return "the failure could not be removed";
    return expect(m_road.success, "the run once nothing fails");
}

MachineState RoadMachines::State(const std::filesystem::path& prefix, const std::vector<std::string>* kept) const
{
    MachineState state = ReadMachineState(prefix, StateKeys(), {"LastUpdateTimeOfEnable"});
    // A finished run's backup stays as that run took it, from whatever the keys held before it
    // (a killed run's installs included): only its mark says anything about the road.
    std::erase_if(state.keys, [](const auto& key) {
        return key.first.find("\\UlvraManager\\Backup\\") != std::string::npos ||
               key.first.find("\\Firewall\\DriverBackup\\") != std::string::npos;
    });
    return kept ? Below(state, *kept) : state;
}

std::string RoadMachines::Settled(const MachineState& expected, const std::filesystem::path& prefix,
                                  const std::vector<std::string>* kept) const
{
    std::string wrong = Differences(expected, State(prefix, kept));
    for (int i = 0; i < 20 && !wrong.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        wrong = Differences(expected, State(prefix, kept));
    }
    return wrong;
}

MachineState Below(const MachineState& state, const std::vector<std::string>& keys)
{
    MachineState below = state;
    below.keys.clear();
    // What a road records it records once at most, in a sound database.
    std::erase_if(below.events, [](const auto& event) { return event.second < 2; });
    below.warnings = state.warnings < 2 ? 0 : state.warnings;
    if (state.database == "missing")
        below.database = "ok";
    for (const auto& [key, values] : state.keys)
    {
        for (const auto& value : values)
            if (value == "\"RestorePending\"=dword:00000001")
                below.keys["a mark left: " + key].insert(value);
        for (const auto& kept : keys)
            if (IsBelow(key, kept))
                below.keys[key] = values;
    }
    return below;
}
} // namespace rxtest
