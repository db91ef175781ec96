// The Windows error for a failed host call.
#pragma once

#include <winnt.h>

#include "core/fail.h"
#include "core/host_error.h"

namespace winsim::files
{
using winsim::FromErrno;
// Sets the thread's last error from errno and returns FALSE, for the API functions' failure paths.
int FailFromErrno();
using winsim::Fail;
} // namespace winsim::files
