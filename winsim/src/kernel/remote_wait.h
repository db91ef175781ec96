// Waits over a set that may hold objects of the machine server as well as objects of this
// process.
#pragma once

#include "kernel/clock.h"
#include "kernel/waitable.h"

#include <memory>
#include <vector>

namespace winsim::kernel
{
// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the last error.
DWORD WaitMixed(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, const clock::Deadline& deadline);
} // namespace winsim::kernel
