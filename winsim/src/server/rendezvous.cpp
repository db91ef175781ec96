#include "server/rendezvous.h"

#include "core/machine.h"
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
// Fills the address for the socket; a path too long for sun_path goes through the folder's
// descriptor (/proc/self/fd/N/server.sock), which `dirFd` keeps open for the call.
bool Address(sockaddr_un& address, UniqueFd& dirFd)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = SocketPath().string();
    if (path.size() >= sizeof address.sun_path)
    {
        dirFd.Reset(open(machine::Prefix().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd)
            return false;
        path = "/proc/self/fd/" + std::to_string(dirFd.Get()) + "/server.sock";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket bound (listening) or connected at the machine's address; -1 with errno.
int SocketAt(bool listening)
{
    UniqueFd dir;
    sockaddr_un address;
    if (!Address(address, dir))
        return -1;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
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
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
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

int ListenAtMachine()
{
    return SocketAt(true);
}

int ConnectToMachine()
{
    return SocketAt(false);
}

StartLock::StartLock()
{
    m_fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    while (flock(m_fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StartLock::~StartLock()
{
    if (m_fd >= 0)
        close(m_fd); // releases the lock
}
} // namespace winsim::server
