// A byte range of a file as LockFile takes it: any 64-bit offset and length, none included.
#pragma once

#include <cstdint>

namespace winsim::files
{
struct LockRange
{
    uint64_t offset;
    uint64_t length;

    bool operator==(const LockRange&) const = default;
};

// Whether a new lock of `wanted` conflicts with the held lock `held`: they share a byte, or
// `held` is a lock of no bytes at an offset `wanted` covers. A lock of no bytes conflicts with
// none. A range that runs past the last offset ends at it.
bool Conflicts(const LockRange& held, const LockRange& wanted);
} // namespace winsim::files
