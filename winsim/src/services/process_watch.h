// Whether the process that runs a service still lives. A service's status keeps the pid of
// its process and the host's start time of that process, so that a pid the host reuses for
// another program does not count as the service's.
#pragma once

#include <winnt.h>

#include <cstdint>

namespace winsim::services
{
// The host's start time of the running process (0 when it has ended, also when it has
// ended and is waiting for its parent to collect it).
uint64_t ProcessStartTime(DWORD pid);
// True while the process with that pid and start time (0: any) runs.
bool ProcessAlive(DWORD pid, uint64_t startTime);
} // namespace winsim::services
