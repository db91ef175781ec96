// Whether the process that runs a service still lives, as the machine server's process table
// says. A service's status keeps the pid of its process and the server's creation time of that
// process, so that a pid the host reuses for another program does not count as the service's.
#pragma once

#include <winnt.h>

#include <cstdint>

namespace winsim::services
{
// The server's creation time of the process behind the handle (0 when it cannot say).
uint64_t CreationTime(HANDLE process);
// True while the process with that pid and creation time (0: any) runs; also when the server
// cannot be asked, as only its word that no such process runs counts.
bool ProcessAlive(DWORD pid, uint64_t createTime);
} // namespace winsim::services
