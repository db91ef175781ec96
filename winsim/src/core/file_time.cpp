#include "core/file_time.h"

#include <chrono>

namespace winsim
{
uint64_t FileTimeNow()
{
    constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpochInFileTime + static_cast<uint64_t>(since.count() / 100);
}
} // namespace winsim
