#include "kernel/remote_wait.h"

#include "kernel/wait.h"

namespace winsim::kernel
{
DWORD WaitMixed(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, const clock::Deadline& deadline)
{
    std::vector<Waitable*> local;
    local.reserve(objects.size());
    for (const auto& object : objects)
        local.push_back(object.get());
    return WaitLocal(local, all, deadline);
}
} // namespace winsim::kernel
