// The machine server's question whether a process of the machine may start a service's
// process (server/caller_rights.h): as the service manager decides it, the caller's token must
// hold SERVICE_START in the service's DACL, and the program must be the service's own, its
// command line the service's ImagePath.
#include "core/machine.h"
#include "process/execute_access.h"
#include "server/caller_rights.h"
#include "services/config_store.h"
#include "services/sc_handles.h"

#include <winerror.h>
#include <winsvc.h>

namespace winsim::services
{
namespace
{
DWORD CheckServiceStart(const server::ProcessIdentity& caller, const std::u16string& service,
                        const std::u16string& commandLine)
{
    try
    {
        machine::ReadTransaction read;
        const auto config = ReadConfig(service);
        if (!config || !RunsInProcess(config->type) || config->imagePath != commandLine)
            return ERROR_ACCESS_DENIED;
        const std::string sd = ReadSecurity(config->name);
        return process::CheckAsCaller(caller, [&] {
            ACCESS_MASK granted = 0;
            return CheckDescriptor(sd, SERVICE_START, ServiceMapping(), granted);
        });
    }
    catch (...)
    {
        return ERROR_INTERNAL_ERROR;
    }
}

const bool kRegistered = server::SetServiceStartChecker(&CheckServiceStart);
} // namespace
} // namespace winsim::services
