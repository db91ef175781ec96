// The last-error protocol of the security functions: `return Fail(ERROR_...)`.
#pragma once

#include <errhandlingapi.h>

namespace winsim::security
{
inline BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

inline BOOL Succeed()
{
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
} // namespace winsim::security
