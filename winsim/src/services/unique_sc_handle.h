// An owned manager or service handle, closed with CloseServiceHandle when it goes.
#pragma once

#include <winsvc.h>

#include "core/unique_resource.h"

namespace winsim::services
{
struct ScHandleTraits
{
    using Type = SC_HANDLE;
    static SC_HANDLE Null() { return nullptr; }
    static bool Valid(SC_HANDLE handle) { return handle != nullptr; }
    static BOOL Close(SC_HANDLE handle) { return CloseServiceHandle(handle); }
    static constexpr BOOL kClosedOk = TRUE;
};
using UniqueScHandle = UniqueResource<ScHandleTraits>;
} // namespace winsim::services
