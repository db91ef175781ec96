// Events. An unnamed event lives in this process; a named one is held by the machine server
// and reached through a RemoteEvent (kernel/remote_object.h). Both answer the same calls.
#pragma once

#include "kernel/waitable.h"

namespace winsim::kernel
{
class EventObject : public Waitable
{
public:
    const char* TypeName() const override { return "Event"; }
    // SetEvent, ResetEvent, PulseEvent: ERROR_SUCCESS or the Windows error.
    virtual DWORD Set() = 0;
    virtual DWORD Reset() = 0;
    virtual DWORD Pulse() = 0;
};

class LocalEvent : public EventObject
{
public:
    LocalEvent(bool manualReset, bool initialState) : m_manual(manualReset), m_signaled(initialState) {}

    bool IsSignaled(DWORD) const override { return m_signaled; }
    bool Take(DWORD) override;
    void Untake(DWORD) override;
    DWORD Set() override;
    DWORD Reset() override;
    DWORD Pulse() override;

private:
    const bool m_manual;
    bool m_signaled; // guarded by the wait lock
};
} // namespace winsim::kernel
