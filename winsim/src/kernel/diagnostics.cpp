#include "kernel/diagnostics.h"

#include "core/handles.h"
#include "kernel/wait.h"

namespace winsim::kernel
{
int WaitingThreads(HANDLE handle)
{
    auto object = handles::LookupAs<Waitable>(handle);
    if (!object)
        return -1;
    std::lock_guard<std::mutex> guard(WaitLock());
    return static_cast<int>(object->WaiterCount());
}
} // namespace winsim::kernel
