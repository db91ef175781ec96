// Objects held by the machine server, as this process sees them: a proxy that owns one
// server handle (closed on the server when the proxy goes) and forwards the object's calls.
#pragma once

#include "kernel/event.h"
#include "client/server_connection.h"

#include <cstdint>

namespace winsim::kernel
{
// Owns one handle of the server's table for this process.
class RemoteHandle
{
public:
    explicit RemoteHandle(uint32_t handle) : m_handle(handle) {}
    ~RemoteHandle();
    RemoteHandle(const RemoteHandle&) = delete;
    RemoteHandle& operator=(const RemoteHandle&) = delete;
    uint32_t Get() const { return m_handle; }
    // A request about this handle (its first field, `handle`): ERROR_SUCCESS or the call's
    // error; `reply` holds the rest.
    template <class Request> DWORD Call(Request request, typename Request::Reply& reply) const
    {
        request.handle = m_handle;
        return client::CallAnywhere(request, reply);
    }
    template <class Request> DWORD Call(Request request = {}) const
    {
        typename Request::Reply reply;
        return Call(std::move(request), reply);
    }

private:
    uint32_t m_handle;
};

class RemoteMutex : public Waitable
{
public:
    explicit RemoteMutex(uint32_t handle) : m_handle(handle) {}
    const char* TypeName() const override { return "Mutex"; }
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t ServerHandle() const override { return m_handle.Get(); }
    // ReleaseMutex: ERROR_NOT_OWNER unless the calling thread owns it.
    DWORD Release() const { return m_handle.Call<server::ReleaseMutexRequest>(); }

private:
    RemoteHandle m_handle;
};

class RemoteEvent : public EventObject
{
public:
    explicit RemoteEvent(uint32_t handle) : m_handle(handle) {}
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t ServerHandle() const override { return m_handle.Get(); }
    DWORD Set() override { return m_handle.Call<server::SetEventRequest>(); }
    DWORD Reset() override { return m_handle.Call<server::ResetEventRequest>(); }
    DWORD Pulse() override { return m_handle.Call<server::PulseEventRequest>(); }

private:
    RemoteHandle m_handle;
};
} // namespace winsim::kernel
