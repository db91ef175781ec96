#include "registry/descriptor.h"

#include "security/access.h"

#include <winerror.h>
#include <winreg.h>

namespace winsim::registry
{
bool DescriptorForNewKey(const std::string& parentSd, const SECURITY_ATTRIBUTES* attributes, std::string& sd,
                         DWORD& error)
{
    const void* requested = attributes ? attributes->lpSecurityDescriptor : nullptr;
    return access::NewObjectSecurity(requested, parentSd.empty() ? nullptr : parentSd.data(), true,
                                     KeyGenericMapping(), sd, error);
}

const GENERIC_MAPPING& KeyGenericMapping()
{
    static const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    return mapping;
}
} // namespace winsim::registry
