// Who runs the tool. Started from the host, the tool is the machine's owner and does what it
// is told. Run inside the machine (a copy started with `winsim run` or CreateProcessW), it is
// a program of the machine like any other: each command asks its caller's token what Windows
// would ask, and acts under it.
#pragma once

#include <string>

namespace winsim::tool
{
// True when the tool runs as a program of the machine.
bool InMachine();

// Whether the caller may do what only an administrator may: from the host always; inside the
// machine when its token has the Administrators group enabled (an elevated administrator,
// or the system).
bool CallerIsAdministrator();

// Fails the command with "winsim: <command>: Access is denied." unless the caller is an
// administrator: 0 when it is, else the tool's exit status, for
// `if (int denied = NeedAdministrator("user add")) return denied;`.
int NeedAdministrator(const std::string& command);
} // namespace winsim::tool
