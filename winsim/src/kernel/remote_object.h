// Objects held by the machine server, as this process sees them: a proxy that owns one
// server handle (closed on the server when the proxy goes) and forwards the object's calls.
#pragma once

#include "kernel/event.h"
#include "server/protocol.h"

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
    // A request about this handle, for more fields to follow.
    server::Writer Request(server::Code code) const
    {
        server::Writer request(code);
        request.U32(m_handle);
        return request;
    }
    // Sends a request: ERROR_SUCCESS or the call's error; `reply` holds the rest.
    DWORD Call(const server::Writer& request, server::Reader& reply) const;
    DWORD Call(server::Code code, server::Reader& reply) const { return Call(Request(code), reply); }
    DWORD Call(server::Code code) const;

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
    DWORD Release() const { return m_handle.Call(server::Code::ReleaseMutex); }

private:
    RemoteHandle m_handle;
};

class RemoteEvent : public EventObject
{
public:
    explicit RemoteEvent(uint32_t handle) : m_handle(handle) {}
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t ServerHandle() const override { return m_handle.Get(); }
    DWORD Set() override { return m_handle.Call(server::Code::SetEvent); }
    DWORD Reset() override { return m_handle.Call(server::Code::ResetEvent); }
    DWORD Pulse() override { return m_handle.Call(server::Code::PulseEvent); }

private:
    RemoteHandle m_handle;
};
} // namespace winsim::kernel
