#include "core/space_reserve.h"

#include "core/machine.h"
#include "core/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace winsim::machine::reserve
{
namespace
{
// Enough for the log of a deletion of many keys, and for its shared index should it grow.
constexpr off_t kSize = 1 << 20;

// Made for each use rather than kept: the reserve is also looked at by connections that
// static destructors open, after such a kept name could have gone.
std::string File()
{
    return (Prefix() / "machine.reserve").string();
}
} // namespace

bool Held() noexcept
{
    try
    {
        struct stat st{};
        return ::stat(File().c_str(), &st) == 0 && st.st_size == kSize;
    }
    catch (...)
    {
        return false;
    }
}

bool Make() noexcept
{
    try
    {
        if (Held())
            return true;
        const std::string file = File();
        UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        if (!fd)
            return false;
        // Allocated, not sparse: the blocks must be there to be handed back.
        if (::posix_fallocate(fd.Get(), 0, kSize) != 0)
        {
            ::unlink(file.c_str()); // a part of it would only take space
            return false;
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ReleaseWhenLow() noexcept
{
    try
    {
        struct statvfs fs{};
        if (::statvfs(Prefix().c_str(), &fs) != 0)
            return false;
        if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= static_cast<unsigned long long>(kSize))
            return false;
        return ::unlink(File().c_str()) == 0;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace winsim::machine::reserve
