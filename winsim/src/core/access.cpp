// Placeholder until tokens and DACLs are in place: every request is granted.
#include "core/access.h"

#include <winerror.h>

namespace winsim::access
{
DWORD Check(const void*, size_t, ACCESS_MASK desired, const GENERIC_MAPPING& mapping, ACCESS_MASK* granted)
{
    ACCESS_MASK mapped = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (desired & GENERIC_READ)
        mapped |= mapping.GenericRead;
    if (desired & GENERIC_WRITE)
        mapped |= mapping.GenericWrite;
    if (desired & GENERIC_EXECUTE)
        mapped |= mapping.GenericExecute;
    if (desired & GENERIC_ALL)
        mapped |= mapping.GenericAll;
    if (granted)
        *granted = mapped;
    return ERROR_SUCCESS;
}
} // namespace winsim::access
