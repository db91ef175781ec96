// Who the current simulated process is: its id, parent, session, user, image, command line
// and token. The simulated pid is the Linux pid. A process started inside the machine receives
// the rest from its creator through the environment (WINSIM_PID, which names the process the
// values are meant for, WINSIM_PPID, WINSIM_SESSION, WINSIM_USER, WINSIM_IMAGE,
// WINSIM_CMDLINE, WINSIM_CWD, WINSIM_TOKEN, WINSIM_SHOW). A process started from the host shell gets the
// defaults: session 1, the machine's first user, its own file as image and its arguments as
// command line; when an ancestor was a simulated process (WINSIM_PID names another pid), it
// keeps that process's session and user and counts it as its parent.
#pragma once

#include "core/internal_export.h"

#include <string>

namespace winsim::process
{
struct Context
{
    unsigned long pid = 0;
    unsigned long parentPid = 0;
    unsigned long sessionId = 1;
    std::u16string userName;         // empty: the machine's first user
    std::u16string imagePath;        // Windows form (the host path for a program outside the machine)
    std::u16string commandLine;      // as GetCommandLineW returns it
    std::u16string currentDirectory; // Windows form
    std::string token;               // the security area's description of the process's token
    unsigned long showWindow = 10;   // the show state its creator asked for (SW_SHOWDEFAULT)
    bool startedInMachine = false;   // started by a process of the machine (CreateProcessW)
};

// The current process; filled on first use.
WINSIM_INTERNAL Context& Current();
} // namespace winsim::process
