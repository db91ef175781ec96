// Owns one host file descriptor and closes it when it goes.
#pragma once

#include "winsim/unique_resource.h"

#include <unistd.h>

namespace winsim
{
struct FdTraits
{
    using Type = int;
    static int Null() { return -1; }
    static bool Valid(int fd) { return fd >= 0; }
    static int Close(int fd) { return ::close(fd); }
    static constexpr int kClosedOk = 0;
};
using UniqueFd = UniqueResource<FdTraits>;
} // namespace winsim
