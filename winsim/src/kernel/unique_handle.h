// Owns a HANDLE and closes it with CloseHandle, for the layer and its tests.
#pragma once

#include <handleapi.h>

#include "core/unique_resource.h"

namespace winsim
{
struct HandleTraits
{
    using Type = HANDLE;
    static HANDLE Null() { return nullptr; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static BOOL Close(HANDLE handle) { return CloseHandle(handle); }
    static constexpr BOOL kClosedOk = TRUE;
};
using UniqueHandle = UniqueResource<HandleTraits>;
} // namespace winsim
