#include "server/service_exits.h"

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

bool SetServiceExitRecorder(ServiceExitRecorder recorder)
{
    Registered() = recorder;
    return true;
}

ServiceExitRecorder TheServiceExitRecorder()
{
    return Registered();
}
} // namespace winsim::server
