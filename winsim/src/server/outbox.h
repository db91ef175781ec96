// The replies of one connection that its peer has not taken yet. A reply the socket cannot
// take at once waits here, in order, so that the server never waits for one peer; a peer that
// lets more than the bound pile up (it sends and never reads) is to be dropped.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace winsim::server
{
class Outbox
{
public:
    enum class State
    {
        Sent,    // nothing waits
        Waiting, // replies wait for the socket to take them
        Broken,  // the peer is gone, or over the bound: drop the connection
    };
    // Sends the reply, or queues it behind those that wait.
    State Send(int fd, std::string_view reply);
    // Sends what waits, as far as the socket takes it.
    State Flush(int fd);

private:
    std::deque<std::string> m_waiting;
    size_t m_bytes = 0;
};
} // namespace winsim::server
