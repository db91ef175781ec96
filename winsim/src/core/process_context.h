// Who the current simulated process is: its id, parent, session, user, image and command
// line. A process started inside the machine receives these from its creator through the
// environment (WINSIM_PID, WINSIM_PPID, WINSIM_SESSION, WINSIM_USER, WINSIM_IMAGE,
// WINSIM_CMDLINE, WINSIM_CWD); a process started from the host shell gets the defaults: its
// Linux pid, session 1, the machine's first user, its own file as image.
#pragma once

#include <string>

namespace winsim::process
{
struct Context
{
    unsigned long pid = 0;
    unsigned long parentPid = 0;
    unsigned long sessionId = 1;
    std::u16string userName;         // empty: the machine's first user
    std::u16string imagePath;        // Windows form
    std::u16string commandLine;      // as GetCommandLineW returns it
    std::u16string currentDirectory; // Windows form
};

// The current process; filled on first use.
Context& Current();
} // namespace winsim::process
