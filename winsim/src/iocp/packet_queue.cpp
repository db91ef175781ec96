#include "iocp/completion_port.h"

#include <chrono>

namespace winsim::iocp
{
namespace
{
constexpr DWORD kNoTimeLimit = 0xFFFFFFFFu;
}

void PacketQueue::Post(const Packet& packet)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_packets.push_back(packet);
    }
    m_changed.notify_one();
}

PacketQueue::Taken PacketQueue::Take(DWORD timeout, Packet& packet)
{
    std::unique_lock<std::mutex> guard(m_lock);
    auto ready = [this] { return m_closed || !m_packets.empty(); };
    if (timeout == kNoTimeLimit)
        m_changed.wait(guard, ready);
    else if (!m_changed.wait_for(guard, std::chrono::milliseconds(timeout), ready))
        return Taken::TimedOut;
    if (m_closed)
        return Taken::Closed;
    packet = m_packets.front();
    m_packets.pop_front();
    return Taken::Packet;
}

void PacketQueue::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = true;
        m_packets.clear();
    }
    m_changed.notify_all();
}
} // namespace winsim::iocp
