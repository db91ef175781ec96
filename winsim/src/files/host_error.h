// The Windows error for a failed host call.
#pragma once

#include <winnt.h>

namespace winsim::files
{
// The Windows error for an errno value of a file operation.
DWORD FromErrno(int error);
// Sets the thread's last error from errno and returns FALSE, for the API functions' failure paths.
int FailFromErrno();
// Sets the thread's last error and returns FALSE.
int Fail(DWORD error);
} // namespace winsim::files
