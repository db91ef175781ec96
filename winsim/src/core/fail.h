// The last-error protocol of the API functions: `return Fail(ERROR_...)` where a function answers
// FALSE on failure, `return FailWith(ERROR_..., INVALID_HANDLE_VALUE)` where it answers another value.
#pragma once

#include <errhandlingapi.h>
#include <winerror.h>

namespace winsim
{
template <typename Result>
Result FailWith(DWORD error, Result failure)
{
    SetLastError(error);
    return failure;
}

inline BOOL Fail(DWORD error)
{
    return FailWith<BOOL>(error, FALSE);
}

// Success leaves the last error as it was, as Windows functions do: a caller may still read
// the error of an earlier call.
inline BOOL Succeed()
{
    return TRUE;
}
} // namespace winsim
