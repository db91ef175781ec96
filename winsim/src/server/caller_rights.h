// What the server decides against the token of a connection's process, as the service manager
// and the window station decide against their caller's token and not against the caller's
// tool: each request that needs a right is refused with ERROR_ACCESS_DENIED to a caller
// without it, whatever sent it. A process that is not in the machine's process table (one
// started from the host) is the machine's owner and holds every right, as the host's tool does.
//   - StopServer ends every process of the machine: an administrator (or the system) only;
//   - CreateProcess of a process as another user or in another session: an administrator
//     only (a standard user runs programs only as himself, in his session), except the process
//     of a service, which runs as the service's account where the caller may start the service
//     and the program is the service's own (the layer above answers that: the service manager
//     knows the services).
#pragma once

#include "server/process_record.h"
#include "server/requests.h"

#include <winnt.h>

namespace winsim::server
{
// Whether the caller may start the service, and the command line is the service's program,
// answered by the service manager's layer above (registered at static initialisation):
// ERROR_SUCCESS, ERROR_ACCESS_DENIED, or another error when it cannot tell.
using ServiceStartChecker = DWORD (*)(const ProcessIdentity& caller, const std::u16string& service,
                                      const std::u16string& commandLine);
bool SetServiceStartChecker(ServiceStartChecker checker);

// Whether the account is the system or an administrator (server/quota.h's checker); false when
// it cannot tell.
bool IsPrivileged(const ProcessIdentity& who);

// Whether the caller (null: a process of the host) may create the process `request` asks for:
// ERROR_SUCCESS or ERROR_ACCESS_DENIED.
DWORD MayCreateProcess(const ProcessIdentity* caller, const CreateProcessRequest& request);
} // namespace winsim::server
