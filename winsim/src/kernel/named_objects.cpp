#include "kernel/named_objects.h"

#include <errhandlingapi.h>
#include <winerror.h>

namespace winsim::kernel
{
HANDLE CreateNamed(NamedKind, LPSECURITY_ATTRIBUTES, LPCWSTR, uint32_t, uint32_t)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HANDLE OpenNamed(NamedKind, ACCESS_MASK, LPCWSTR name)
{
    SetLastError(name ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
}
} // namespace winsim::kernel
