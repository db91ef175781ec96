// The frame of every layer function that answers a Windows error and lets no exception out:
// a failure of the machine's database becomes the error it maps to (machine::WindowsError: a
// full disk reads as ERROR_DISK_FULL), else the function's own `otherwise`; an allocation
// failure ERROR_NOT_ENOUGH_MEMORY; any other exception `otherwise`. Database and unexpected
// failures are recorded in the machine's journal under `source`. GuardedCom is the same frame for
// a COM function: it answers an HRESULT, E_OUTOFMEMORY for an allocation failure.
#pragma once

#include "core/internal_export.h"

#include <winerror.h>
#include <winnt.h>

#include <type_traits>

namespace winsim
{
WINSIM_INTERNAL DWORD RunGuarded(const char* source, const char* function, DWORD otherwise,
                                 DWORD (*body)(void*), void* context) noexcept;

template <class F> DWORD Guarded(const char* source, const char* function, DWORD otherwise, F&& body) noexcept
{
    return RunGuarded(
        source, function, otherwise,
        [](void* f) -> DWORD { return static_cast<DWORD>((*static_cast<std::remove_reference_t<F>*>(f))()); },
        &body);
}

template <class F> HRESULT GuardedCom(const char* source, const char* function, F&& body) noexcept
{
    HRESULT answer = S_OK;
    const DWORD rc = Guarded(source, function, ERROR_INTERNAL_ERROR, [&] {
        answer = body();
        return DWORD{ERROR_SUCCESS};
    });
    if (rc == ERROR_SUCCESS)
        return answer;
    return rc == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(rc);
}
} // namespace winsim
