#include "server/caller_rights.h"

#include "core/startup.h"
#include "core/text.h"
#include "server/quota.h"

namespace winsim::server
{
namespace
{
ServiceStartChecker g_serviceStart = nullptr; // set before main, by the static initialisation of a layer above
} // namespace

WINSIM_AT_START bool SetServiceStartChecker(ServiceStartChecker checker)
{
    g_serviceStart = checker;
    return true;
}

DWORD MayCreateProcess(const ProcessIdentity* caller, const CreateProcessRequest& request)
{
    if (!caller || IsPrivileged(*caller))
        return ERROR_SUCCESS;
    if (!request.service.empty())
        return g_serviceStart && g_serviceStart(*caller, request.service, request.identity.commandLine) == ERROR_SUCCESS
                   ? ERROR_SUCCESS
                   : ERROR_ACCESS_DENIED;
    const bool asItself = text::EqualNoCase(request.identity.userName, caller->userName) &&
                          request.identity.sessionId == caller->sessionId;
    return asItself ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
} // namespace winsim::server
