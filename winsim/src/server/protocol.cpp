#include "server/protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace winsim::server
{
Writer& Writer::Raw(const void* p, size_t n)
{
    m_data.append(static_cast<const char*>(p), n);
    return *this;
}

Writer& Writer::Str(std::u16string_view s)
{
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size() * sizeof(char16_t));
}

Writer& Writer::Bytes(std::string_view s)
{
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size());
}

bool Reader::Take(void* p, size_t n)
{
    if (!m_ok || m_data.size() - m_pos < n)
    {
        m_ok = false;
        std::memset(p, 0, n);
        return false;
    }
    std::memcpy(p, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
}

uint32_t Reader::U32()
{
    uint32_t v = 0;
    Take(&v, sizeof v);
    return v;
}

uint64_t Reader::U64()
{
    uint64_t v = 0;
    Take(&v, sizeof v);
    return v;
}

std::u16string Reader::Str()
{
    uint32_t n = U32();
    if (!m_ok || (m_data.size() - m_pos) / sizeof(char16_t) < n)
    {
        m_ok = false;
        return {};
    }
    std::u16string s(n, u'\0');
    Take(s.data(), n * sizeof(char16_t));
    return s;
}

std::string Reader::Bytes()
{
    uint32_t n = U32();
    if (!m_ok || m_data.size() - m_pos < n)
    {
        m_ok = false;
        return {};
    }
    std::string s(n, '\0');
    Take(s.data(), n);
    return s;
}

bool SendMessage(int fd, const std::string& data, const std::vector<int>& fds)
{
    if (data.size() > kMaxMessage)
        return false;
    iovec iov{const_cast<char*>(data.data()), data.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control;
    if (!fds.empty())
    {
        control.assign(CMSG_SPACE(sizeof(int) * fds.size()), 0);
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    for (;;)
    {
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<size_t>(n) == data.size();
        if (errno != EINTR)
            return false;
    }
}

bool ReceiveMessage(int fd, std::string& data, std::vector<int>* fds)
{
    ssize_t size;
    do
        size = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    while (size < 0 && errno == EINTR);
    if (size <= 0 || static_cast<size_t>(size) > kMaxMessage)
        return false;
    data.assign(static_cast<size_t>(size), '\0');
    iovec iov{data.data(), data.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n != size)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* received = reinterpret_cast<const int*>(CMSG_DATA(c));
        for (size_t i = 0; i < count; ++i)
        {
            if (fds)
                fds->push_back(received[i]);
            else
                close(received[i]);
        }
    }
    return true;
}
} // namespace winsim::server
