#include "server/rendezvous.h"

#include "core/machine.h"
#include "core/machine_socket.h"
#include "core/unique_fd.h"
#include "server/protocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// A socket bound (listening) or connected at the machine's address; none with errno.
UniqueFd SocketAt(bool listening)
{
    UniqueFd dir;
    sockaddr_un address;
    if (!machine::MachineSocketAddress(machine::Prefix(), address, dir))
        return UniqueFd();
    UniqueFd socketFd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socketFd)
        return socketFd;
    const int fd = socketFd.Get();
    int rc;
    if (listening)
    {
        unlink(address.sun_path);
        mode_t old = umask(077); // the socket is its owner's only from its first moment
        rc = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        umask(old);
        if (rc == 0)
            rc = listen(fd, 128);
    }
    else
    {
        FitLargestMessage(fd);
        do
            rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        while (rc != 0 && errno == EINTR);
    }
    if (rc != 0)
    {
        int saved = errno;
        socketFd.Reset();
        errno = saved;
    }
    return socketFd;
}
} // namespace

std::filesystem::path SocketPath()
{
    return machine::Prefix() / "server.sock";
}

std::filesystem::path LockPath()
{
    return machine::Prefix() / "server.lock";
}

UniqueFd ListenAtMachine()
{
    return SocketAt(true);
}

UniqueFd ConnectToMachine()
{
    return SocketAt(false);
}

StartLock::StartLock() : m_fd(open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    while (m_fd && flock(m_fd.Get(), LOCK_EX) != 0)
    {
        if (errno != EINTR)
            m_fd.Reset();
    }
}

StartLock::~StartLock() = default;
} // namespace winsim::server
