// Processes as handles of this process see them: the calling process itself (what
// GetCurrentProcess() refers to) and the machine's other processes, held by the machine
// server.
#pragma once

#include "kernel/remote_object.h"

#include <memory>

namespace winsim::kernel
{
class ProcessRef : public Waitable
{
public:
    const char* TypeName() const override { return "Process"; }
    virtual uint32_t Pid() const = 0;
};

// A process of the machine through the server's handle; signalled when it has ended.
class RemoteProcess : public ProcessRef
{
public:
    RemoteProcess(uint32_t serverHandle, uint32_t pid) : m_handle(serverHandle), m_pid(pid) {}
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t ServerHandle() const override { return m_handle.Get(); }
    uint32_t Pid() const override { return m_pid; }
    const RemoteHandle& Handle() const { return m_handle; }

private:
    RemoteHandle m_handle;
    uint32_t m_pid;
};

// The calling process: it has not ended while it can wait for itself.
std::shared_ptr<ProcessRef> CurrentProcessObject();
} // namespace winsim::kernel
