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

const std::string& File()
{
    static const std::string file = (Prefix() / "machine.reserve").string();
    return file;
}
} // namespace

bool Held() noexcept
{
    struct stat st{};
    return ::stat(File().c_str(), &st) == 0 && st.st_size == kSize;
}

bool Make() noexcept
{
    if (Held())
        return true;
    const char* file = File().c_str();
    UniqueFd fd(::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!fd)
        return false;
    // Allocated, not sparse: the blocks must be there to be handed back.
    if (::posix_fallocate(fd.Get(), 0, kSize) != 0)
    {
        ::unlink(file); // a part of it would only take space
        return false;
    }
    return true;
}

bool ReleaseWhenLow() noexcept
{
    struct statvfs fs{};
    if (::statvfs(Prefix().c_str(), &fs) != 0)
        return false;
    if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= static_cast<unsigned long long>(kSize))
        return false;
    return ::unlink(File().c_str()) == 0;
}
} // namespace winsim::machine::reserve
