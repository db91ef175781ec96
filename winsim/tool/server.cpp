// `winsim server`: the machine server. The layer starts it on demand; it ends by itself a
// while after the machine's last process has left. `winsim server --stop` ends it now (inside
// the machine, for an administrator only).
#include "caller.h"
#include "command.h"

#include "server/server.h"

namespace
{
int RunServer(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args[0] == "--stop")
    {
        // It ends every process of the machine: inside it, an administrator's to ask.
        if (int denied = winsim::tool::NeedAdministrator("server --stop"))
            return denied;
        return winsim::server::StopMachineServer();
    }
    if (!args.empty())
        return winsim::tool::Fail("server: takes no arguments, or --stop");
    return winsim::server::RunMachineServer();
}
} // namespace

WINSIM_TOOL_COMMAND("server", RunServer, "server [--stop] (started by the machine's first process)");
