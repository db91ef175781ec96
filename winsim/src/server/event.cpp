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
void Server::On(Connection& c, const CreateEventRequest& request)
{
    CreateNamed(c, request.name, request.descriptor,
                std::make_shared<EventObject>(request.manualReset, request.initialState));
}

// SetEvent: signalled until a wait takes it (auto reset) or ResetEvent (manual reset).
void Server::On(Connection& c, const SetEventRequest& request)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, request.handle, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(true);
    WakeWaiters(*event);
    AnswerStatus(c, ERROR_SUCCESS);
}

// ResetEvent: not signalled.
void Server::On(Connection& c, const ResetEventRequest& request)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, request.handle, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(false);
    AnswerStatus(c, ERROR_SUCCESS);
}

// PulseEvent: signalled for the waits registered now, then reset.
void Server::On(Connection& c, const PulseEventRequest& request)
{
    auto event = std::static_pointer_cast<EventObject>(Target(c, request.handle, Kind::Event));
    if (!event)
        return;
    event->SetSignaled(true);
    WakeWaiters(*event);
    event->SetSignaled(false);
    AnswerStatus(c, ERROR_SUCCESS);
}
} // namespace winsim::server
