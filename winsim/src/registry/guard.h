// Every registry function returns its Windows error code and lets no exception out, in the
// layer's one frame (core/guarded.h); a database failure that is not a full disk reads as
// ERROR_REGISTRY_IO_FAILED.
#pragma once

#include "core/guarded.h"

#include <winerror.h>

namespace winsim::registry
{
template <class F> LONG Guarded(const char* function, F&& body) noexcept
{
    return static_cast<LONG>(winsim::Guarded("registry", function, ERROR_REGISTRY_IO_FAILED, body));
}
} // namespace winsim::registry
