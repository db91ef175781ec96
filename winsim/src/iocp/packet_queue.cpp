#include "iocp/completion_port.h"

#include "kernel/clock.h"
#include "kernel/thread.h"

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
    // TerminateThread wakes a thread waiting here; it takes no packet.
    kernel::TerminationWake termination([](void* self) { static_cast<PacketQueue*>(self)->WakeAll(); }, this);
    std::unique_lock<std::mutex> guard(m_lock);
    auto ready = [this] { return m_closed || !m_packets.empty() || kernel::TerminationRequested(); };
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
    if (kernel::TerminationRequested())
        return Taken::TimedOut;
    if (m_closed)
        return Taken::Closed;
    packet = m_packets.front();
    m_packets.pop_front();
    return Taken::Packet;
}

void PacketQueue::WakeAll()
{
    std::lock_guard<std::mutex> guard(m_lock); // so that no waiter misses it between its test and its sleep
    m_changed.notify_all();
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
