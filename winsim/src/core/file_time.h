// The host's clock as a FILETIME count: 100-nanosecond ticks since 1601-01-01 UTC.
#pragma once

#include <cstdint>

namespace winsim
{
uint64_t FileTimeNow();
} // namespace winsim
