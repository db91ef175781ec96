// The Windows error for a failed host call's errno, for every area of the layer that calls the
// host (files, process creation).
#pragma once

#include <winnt.h>

namespace winsim
{
DWORD FromErrno(int error);
} // namespace winsim
