#include "kernel/remote_object.h"

#include "client/server_connection.h"

namespace winsim::kernel
{
RemoteHandle::~RemoteHandle()
{
    server::Reader reply;
    client::CallAnywhere(server::Writer(server::Code::Close).U32(m_handle), reply);
}

DWORD RemoteHandle::Call(const server::Writer& request, server::Reader& reply) const
{
    return client::CallAnywhere(request, reply);
}

DWORD RemoteHandle::Call(server::Code code) const
{
    server::Reader reply;
    return Call(code, reply);
}
} // namespace winsim::kernel
