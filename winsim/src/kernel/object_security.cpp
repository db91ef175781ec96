#include "kernel/object_security.h"

#include <winerror.h>

namespace winsim::kernel
{
DWORD DescriptorBytes(const SECURITY_ATTRIBUTES* attributes, std::string& bytes)
{
    bytes.clear();
    if (!attributes || !attributes->lpSecurityDescriptor)
        return ERROR_SUCCESS;
    // Security descriptors take their binary form with the security functions of the layer;
    // until those are in place an object keeps none, which grants every access.
    return ERROR_SUCCESS;
}
} // namespace winsim::kernel
