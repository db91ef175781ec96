#include "kernel/object_security.h"

#include "security/access.h"

#include <winerror.h>

namespace winsim::kernel
{
DWORD DescriptorBytes(const SECURITY_ATTRIBUTES* attributes, const GENERIC_MAPPING& mapping, std::string& bytes)
{
    const void* requested = attributes ? attributes->lpSecurityDescriptor : nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!access::NewObjectSecurity(requested, nullptr, false, mapping, bytes, error))
        return error;
    return ERROR_SUCCESS;
}
} // namespace winsim::kernel
