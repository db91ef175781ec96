// The service manager's hold on the registry: "SYSTEM\\CurrentControlSet" and its "Services"
// cannot be deleted, nor the key of a service that is not stopped, or anything below it.
#include "registry/keys.h"
#include "registry/store.h"
#include "services/status_store.h"

#include <winerror.h>

namespace winsim::services
{
namespace
{
DWORD KeepHeldKeys(registry::KeyId key)
{
    using namespace registry;
    auto system = FindChild(kLocalMachine, u"SYSTEM");
    auto controlSet = system ? FindChild(*system, u"CurrentControlSet") : std::nullopt;
    auto services = controlSet ? FindChild(*controlSet, u"Services") : std::nullopt;
    if (!services)
        return ERROR_SUCCESS;
    if (key == *controlSet || key == *services)
        return ERROR_ACCESS_DENIED;
    // The key directly below "Services" on the way up, if there is one.
    auto service = std::optional<KeyId>(key);
    for (auto parent = ParentOf(key); parent && *parent != 0 && *parent != *services; parent = ParentOf(*parent))
        service = parent;
    if (ParentOf(*service) != services)
        return ERROR_SUCCESS;
    for (const auto& name : ActiveServices())
        if (FindChild(*services, name) == service)
            return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

const bool kRegistered = registry::AddKeyDeleteGuard(KeepHeldKeys);
} // namespace
} // namespace winsim::services
