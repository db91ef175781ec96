// What the event-log functions share at their Win32 face: an operation's Windows error turned
// into the function's result with the last error set, and the close of a handle of one kind.
#pragma once

#include "core/guarded.h"
#include "core/handles.h"

#include <errhandlingapi.h>

namespace winsim::eventlog
{
// The BOOL of a call that reports its error through the last error.
inline BOOL Result(DWORD error)
{
    if (error != ERROR_SUCCESS)
        ::SetLastError(error);
    return error == ERROR_SUCCESS;
}

// The handle an open made, or null with the last error set; `open` runs in the guarded frame.
template <class Open> HANDLE Opened(const char* function, Open&& open)
{
    HANDLE handle = nullptr;
    const DWORD error = Guarded("eventlog", function, ERROR_INTERNAL_ERROR, [&] { return open(handle); });
    if (error != ERROR_SUCCESS)
    {
        ::SetLastError(error);
        return nullptr;
    }
    return handle;
}

// Closes a handle of the kind T; ERROR_INVALID_HANDLE for any other.
template <class T> BOOL CloseAs(HANDLE handle)
{
    if (!handles::LookupAs<T>(handle))
        return Result(ERROR_INVALID_HANDLE);
    return Result(handles::Remove(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}
} // namespace winsim::eventlog
