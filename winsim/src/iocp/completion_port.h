// The completion port object behind a port HANDLE: a queue of packets guarded by a mutex,
// with a condition variable for the threads waiting on it.
#pragma once

#include <winnt.h>
#include <minwinbase.h>

#include "core/handles.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace winsim::iocp
{
struct Packet
{
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED overlapped = nullptr;
};

// The packets of one port. Waiters hold the queue, not the port, so that closing the port's
// last handle ends the port and wakes them.
class PacketQueue
{
public:
    enum class Taken
    {
        Packet,
        TimedOut,
        Closed,
    };

    void Post(const Packet& packet);
    // Takes the oldest packet, waiting up to timeout milliseconds of machine time (INFINITE:
    // no limit).
    Taken Take(DWORD timeout, Packet& packet);
    // Drops the queued packets and wakes every waiter with Closed.
    void Close();

private:
    // Wakes every waiter to test its state again.
    void WakeAll();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Packet> m_packets;
    bool m_closed = false;
};

class CompletionPort : public KernelObject
{
public:
    explicit CompletionPort(DWORD concurrency) : m_concurrency(concurrency) {}
    ~CompletionPort() override { m_queue->Close(); }
    const char* TypeName() const override { return "IoCompletion"; }

    const std::shared_ptr<PacketQueue>& Queue() const { return m_queue; }
    // The number of threads meant to run at once; kept, not enforced: the host schedules.
    DWORD Concurrency() const { return m_concurrency; }

private:
    DWORD m_concurrency;
    std::shared_ptr<PacketQueue> m_queue = std::make_shared<PacketQueue>();
};
} // namespace winsim::iocp
