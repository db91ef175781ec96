#include "kernel/remote_object.h"

namespace winsim::kernel
{
RemoteHandle::~RemoteHandle()
{
    client::CallAnywhere(server::CloseRequest{m_handle});
}
} // namespace winsim::kernel
