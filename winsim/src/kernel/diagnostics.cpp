#include "kernel/diagnostics.h"

#include "client/server_connection.h"
#include "kernel/wait.h"
#include "kernel/waitable.h"

namespace winsim::kernel
{
int WaitingThreads(HANDLE handle)
{
    auto object = handles::LookupAs<Waitable>(handle);
    if (!object)
        return -1;
    if (uint32_t serverHandle = object->ServerHandle())
    {
        server::CountReply reply;
        if (client::CallAnywhere(server::WaitingThreadsRequest{serverHandle}, reply) != ERROR_SUCCESS)
            return -1;
        return static_cast<int>(reply.count);
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    return static_cast<int>(object->WaiterCount());
}

ServerCounts CountServerObjects()
{
    server::ServerCountsReply reply;
    if (client::CallAnywhere(server::ServerCountsRequest{}, reply) != ERROR_SUCCESS)
        return {};
    return {reply.objects, reply.ownedMutexes};
}
} // namespace winsim::kernel
