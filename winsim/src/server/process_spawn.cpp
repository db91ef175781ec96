// CreateProcess: the server starts the programs of the machine, so that it is their parent and
// learns how each ended.
#include "server/process_object.h"
#include "server/server.h"

#include <winerror.h>

namespace winsim::server
{
// CreateProcess: starts a program as a process of the machine.
void Server::OnCreateProcess(Connection& c, Reader&)
{
    Fail(c, ERROR_NOT_SUPPORTED);
}
} // namespace winsim::server
