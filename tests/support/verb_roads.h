// The action verbs of RXMdCt on a machine whose settings are all the administrator's own (every
// type of value, long names, nested keys, custom service DACLs), for the tests that take each
// road of a verb: killed before each of its writes, or with each failure of the stand-ins it
// reaches. A road's machine is made once and copied for each run; what the machine holds after
// the runs is compared with what the road's run without a fault leaves.
#pragma once

#include "machine_state.h"
#include "machine_template.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rxtest
{
// A registry value a road sets (reg add's words: key, name, type, data), removed again by
// `reg delete` when the road ends its failure.
struct Setting
{
    std::string key, name, type, data;
};

struct VerbRoad
{
    const char* name;
    const char* verb;
    bool beforeWindows6 = false;         // a machine before Windows 6.0 (`winsim init --os xp`)
    std::vector<std::string> running;    // services started before each run of the verb
    uint32_t success = 0;                // the verb's answer once nothing fails
    std::vector<Setting> failure;        // in place for the road's first runs: the fallback road
    uint32_t failed = 0;                 // the answer while the failure is in place
    std::vector<std::string> kept;       // the keys whose values every road must give back
};

// The roads: `/Start`, `/Stop`, `/UpdateQDXDriver` (from Windows 6.0 on, before it, and its
// fallback), `/UpdateULVRADriver`.
const std::vector<VerbRoad>& VerbRoads();
const VerbRoad& FindRoad(const std::string& name);

// The keys read of a machine after a road: the services, the product's and the engine's
// settings and the stand-ins' state (their settings, the exclusion list, the IPv6 switch).
const std::vector<std::string>& StateKeys();

// What a run of the verb gave: its exit code, or that the kill switch ended it.
struct VerbRun
{
    std::optional<uint32_t> code; // none when killed
    bool killed = false;
    std::string output;
};

class RoadMachines
{
public:
    // Makes the road's machine: provisioned, with the administrator's settings of every kind
    // and the road's own, its server stopped. Ok() says whether it could.
    explicit RoadMachines(const VerbRoad& road);
    bool Ok() const { return m_ok; }
    const VerbRoad& Road() const { return m_road; }

    // A fresh copy of the road's machine with its services started.
    std::unique_ptr<TemporaryMachine> Fresh() const;
    // Runs the verb on the machine; with `killBefore`, killed before that write.
    VerbRun Run(const std::filesystem::path& prefix, unsigned long long killBefore = 0) const;
    // The runs after the first: while the road's failure is in place one that answers `failed`,
    // then (the failure removed, and `extra` with it) one that answers `success`. What went
    // wrong, or empty.
    std::string Finish(const std::filesystem::path& prefix, const std::vector<Setting>& extra = {}) const;
    // What the machine holds, the time stamps' data aside; with `kept`, only what must be as a
    // run without a failure leaves it (Below).
    MachineState State(const std::filesystem::path& prefix, const std::vector<std::string>* kept = nullptr) const;
    // What differs from `expected` once the machine has settled: after a run the services and
    // the engine still act on their own for a moment (a service on its way, the engine
    // forgetting a process that ended), so a difference is read again for a few seconds before
    // it counts. Empty when none is left.
    std::string Settled(const MachineState& expected, const std::filesystem::path& prefix,
                        const std::vector<std::string>* kept = nullptr) const;

private:
    VerbRoad m_road;
    MachineTemplate m_template;
    bool m_ok = false;
};

// Sets (or, `remove`, deletes) the values on the machine; false with the tool's words on
// stderr when one fails.
bool Apply(const std::filesystem::path& prefix, const std::vector<Setting>& settings, bool remove = false);

// What must be as a run without a failure leaves it, whatever else the road did (a fallback's
// report): the state's values below the keys, "RestorePending" 1 anywhere said as a mark left,
// the events and records that are there twice or more, the database's soundness.
MachineState Below(const MachineState& state, const std::vector<std::string>& keys);
} // namespace rxtest
