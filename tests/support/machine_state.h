// What a machine holds after the product's verbs ran on it, read through the machine's tool
// and compared as a whole: the registry under the keys read, each key's values as a set (name,
// type and bytes, as `reg export` writes them), the services' states, the events by id, and
// the rows of the upload queue's table "warning" with the database's soundness.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rxtest
{
struct MachineState
{
    std::map<std::string, std::set<std::string>> keys; // key path: its value lines
    std::map<std::string, std::string> services;       // service name: its state
    std::map<std::string, int> events;                 // event id: how many the log holds
    int warnings = 0;                                  // rows of rxclevent.db's table "warning"
    std::string database = "ok";                       // its integrity check ("ok", or missing)
};

// Whether the registry key (as an export names it) is `root` ("HKLM\\...") or below it.
bool IsBelow(const std::string& key, const std::string& root);

// Reads the state of the machine in `prefix`: the registry below each of `keys`; the values
// named in `anyData` are read as there or not, whatever their data (a time stamp); the
// services' states once none is pending (for 20 s at most).
MachineState ReadMachineState(const std::filesystem::path& prefix, const std::vector<std::string>& keys,
                              const std::set<std::string>& anyData = {});

// What differs between the two, a line each; empty when they are the same.
std::string Differences(const MachineState& expected, const MachineState& actual);

// Waits until no program of the machine runs outside session 0 (a driver program a killed
// run started, say); the services' processes stay.
void WaitForPrograms(const std::filesystem::path& prefix);
} // namespace rxtest
