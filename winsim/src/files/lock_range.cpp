#include "files/lock_range.h"

namespace winsim::files
{
namespace
{
// The last byte of a range that is not empty.
uint64_t LastByte(const LockRange& r)
{
    return r.length - 1 > UINT64_MAX - r.offset ? UINT64_MAX : r.offset + (r.length - 1);
}
} // namespace

bool Conflicts(const LockRange& held, const LockRange& wanted)
{
    if (wanted.length == 0)
        return false;
    if (held.length == 0)
        return wanted.offset <= held.offset && held.offset <= LastByte(wanted);
    return held.offset <= LastByte(wanted) && wanted.offset <= LastByte(held);
}
} // namespace winsim::files
