// Ends what a test left running on its temporary machine: every host process whose
// environment names that machine (WINSIM_PREFIX), such as services, holders and the machine
// server, so that nothing outlives the folder it ran in.
#pragma once

#include <string>

namespace rxtest
{
void EndMachineProcesses(const std::string& prefix);
} // namespace rxtest
