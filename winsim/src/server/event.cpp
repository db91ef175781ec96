// Events: manual or auto reset; PulseEvent releases the threads waiting at that moment only.
#include "server/process_object.h"
#include "server/server.h"

#include <winerror.h>

namespace winsim::server
{
namespace
{
class EventObject : public Object
{
public:
    EventObject(bool manualReset, bool initialState)
        : Object(Kind::Event), m_manual(manualReset), m_signaled(initialState)
    {
    }
    bool Signaled(const ThreadRef&) const override { return m_signaled; }
    bool Take(const ThreadRef&) override
    {
        if (!m_manual)
            m_signaled = false;
        return false;
    }
    void Untake(const ThreadRef&) override
    {
        if (!m_manual)
            m_signaled = true;
    }
    void SetSignaled(bool signaled) { m_signaled = signaled; }

private:
    const bool m_manual;
    bool m_signaled;
};
} // namespace

// CreateEvent: a new event, or the existing one of the name.
void Server::OnCreateEvent(Connection& c, Reader& in)
{
    std::u16string name = in.Str();
    bool manualReset = in.U32() != 0;
    bool initialState = in.U32() != 0;
    std::string descriptor = in.Bytes();
    if (!in.Ok())
        return;
    CreateNamed(c, name, std::move(descriptor), std::make_shared<EventObject>(manualReset, initialState));
}

// SetEvent: signalled until a wait takes it (auto reset) or ResetEvent (manual reset).
void Server::OnSetEvent(Connection& c, Reader& in)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, in, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(true);
    WakeWaiters(*event);
    Fail(c, ERROR_SUCCESS);
}

// ResetEvent: not signalled.
void Server::OnResetEvent(Connection& c, Reader& in)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, in, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(false);
    Fail(c, ERROR_SUCCESS);
}

// PulseEvent: signalled for the waits registered now, then reset.
void Server::OnPulseEvent(Connection& c, Reader& in)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, in, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(true);
    WakeWaiters(*event);
    event->SetSignaled(false);
    Fail(c, ERROR_SUCCESS);
}
} // namespace winsim::server
