#include "server/service_exits.h"

#include "core/startup.h"

namespace winsim::server
{
namespace
{
ServiceExitRecorder& Registered()
{
    static ServiceExitRecorder recorder = nullptr;
    return recorder;
}
} // namespace

WINSIM_AT_START bool SetServiceExitRecorder(ServiceExitRecorder recorder)
{
    Registered() = recorder;
    return true;
}

ServiceExitRecorder TheServiceExitRecorder()
{
    return Registered();
}
} // namespace winsim::server
