// `winsim server`: the machine server. The layer starts it on demand; it ends by itself a
// while after the machine's last process has left. `winsim server --stop` ends it now.
#include "command.h"

#include "server/server.h"

namespace
{
int RunServer(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args[0] == "--stop")
        return winsim::server::StopMachineServer();
    if (!args.empty())
        return winsim::tool::Fail("server: takes no arguments, or --stop");
    return winsim::server::RunMachineServer();
}
} // namespace

WINSIM_TOOL_COMMAND("server", RunServer, "server [--stop] (started by the machine's first process)");
