// The machine's sessions, from HKLM\Software\WinSim\Sessions\<id>: "State" REG_DWORD (a
// WTS_CONNECTSTATE_CLASS), "User" REG_SZ (empty: nobody logged on), "WindowStation" REG_SZ.
// Without settings the machine has session 0 (services, disconnected, "Services") and session
// 1 (the console, active, the first user, "Console"). The setting Faults "TerminalService"
// makes the terminal-service functions fail as when the service does not answer.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <optional>
#include <string>
#include <vector>

namespace winsim::sessions
{
struct Session
{
    DWORD id = 0;
    DWORD state = 0;
    std::u16string user;
    std::u16string windowStation;
};

// Every session, by id.
std::vector<Session> All();
WINSIM_INTERNAL std::optional<Session> Find(DWORD id);
// True while the terminal-service fault is set.
bool ServiceDown();
} // namespace winsim::sessions
