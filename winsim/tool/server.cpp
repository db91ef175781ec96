// `winsim server`: the machine server. The layer starts it on demand; it ends by itself when
// the machine's last process has left.
#include "command.h"

#include "server/server.h"

namespace
{
int RunServer(const std::vector<std::string>& args)
{
    if (!args.empty())
        return winsim::tool::Fail("server: takes no arguments");
    return winsim::server::RunMachineServer();
}
} // namespace

WINSIM_TOOL_COMMAND("server", RunServer, "server (started by the machine's first process)");
