#include "server/protocol.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// The most descriptors one message carries (CreateProcess sends the three standard ones).
constexpr size_t kMaxFds = 8;

Sent SendWith(int fd, std::string_view data, std::span<const int> fds, int flags)
{
    if (data.size() > kMaxMessage || fds.size() > kMaxFds)
        return Sent::Failed;
    iovec iov{const_cast<char*>(data.data()), data.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    if (!fds.empty())
    {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    for (;;)
    {
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL | flags);
        if (n >= 0)
            return static_cast<size_t>(n) == data.size() ? Sent::Whole : Sent::Failed;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Sent::Later;
        if (errno != EINTR)
            return Sent::Failed;
    }
}
} // namespace

void FitLargestMessage(int fd)
{
    // The host doubles what it is given, within its own maximum.
    int size = static_cast<int>(kMaxMessage);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool SendMessage(int fd, std::string_view data, std::span<const int> fds)
{
    return SendWith(fd, data, fds, 0) == Sent::Whole;
}

Sent SendNow(int fd, std::string_view data)
{
    return SendWith(fd, data, {}, MSG_DONTWAIT);
}

Inbox::Got Inbox::Receive(int fd, std::vector<int>* fds, bool block)
{
    iovec iov{m_buffer.get(), kMaxMessage};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | (block ? 0 : MSG_DONTWAIT));
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Got::Nothing;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n >= 0 && c; c = CMSG_NXTHDR(&msg, c))
    {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const unsigned char* data = CMSG_DATA(c);
        for (size_t i = 0; i < count; ++i)
        {
            int received;
            std::memcpy(&received, data + i * sizeof(int), sizeof received);
            if (fds)
                fds->push_back(received);
            else
                close(received);
        }
    }
    if (n <= 0)
        return Got::Gone; // an empty datagram is never sent: 0 is the peer's end
    if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        return Got::Refused;
    m_size = static_cast<size_t>(n);
    return Got::Message;
}
} // namespace winsim::server
