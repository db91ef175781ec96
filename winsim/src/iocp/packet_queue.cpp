#include "iocp/completion_port.h"

#include "kernel/clock.h"

namespace winsim::iocp
{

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
    // Time-outs run on the machine's clock, like every wait of the layer.
    if (auto deadline = clock::DeadlineAfter(timeout))
    {
        if (!m_changed.wait_until(guard, *deadline, ready))
            return Taken::TimedOut;
    }
    else
    {
        m_changed.wait(guard, ready);
    }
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
