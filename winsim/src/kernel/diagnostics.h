// What the layer's tests need to see of a wait that is in progress.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

namespace winsim::kernel
{
// The number of threads (of any process) waiting for the object behind the handle now, or -1
// for a handle that is not waitable.
WINSIM_INTERNAL int WaitingThreads(HANDLE handle);

// What the machine's server keeps now: its objects (of every process), and the mutexes this
// process holds; both -1 when the server cannot be asked.
struct ServerCounts
{
    long long objects = -1;
    long long ownedMutexes = -1;
};
WINSIM_INTERNAL ServerCounts CountServerObjects();
} // namespace winsim::kernel
