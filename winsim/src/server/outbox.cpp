#include "server/outbox.h"

#include "server/protocol.h"

namespace winsim::server
{
namespace
{
// A peer that reads its replies has one or two outstanding (a wait and its cancel); these
// bounds are far above that.
constexpr size_t kMaxWaitingReplies = 64;
constexpr size_t kMaxWaitingBytes = 4 * kMaxMessage;
} // namespace

Outbox::State Outbox::Send(int fd, std::string_view reply)
{
    if (m_waiting.empty())
    {
        Sent sent = SendNow(fd, reply);
        if (sent != Sent::Later)
            return sent == Sent::Whole ? State::Sent : State::Broken;
    }
    if (m_waiting.size() >= kMaxWaitingReplies || m_bytes + reply.size() > kMaxWaitingBytes)
        return State::Broken;
    m_bytes += reply.size();
    m_waiting.emplace_back(reply);
    return State::Waiting;
}

Outbox::State Outbox::Flush(int fd)
{
    while (!m_waiting.empty())
    {
        Sent sent = SendNow(fd, m_waiting.front());
        if (sent == Sent::Later)
            return State::Waiting;
        if (sent == Sent::Failed)
            return State::Broken;
        m_bytes -= m_waiting.front().size();
        m_waiting.pop_front();
    }
    return State::Sent;
}
} // namespace winsim::server
