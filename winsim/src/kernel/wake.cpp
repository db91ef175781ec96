#include "kernel/wake.h"

#include "core/host_error.h"
#include "kernel/thread.h"

#include <winerror.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace winsim::kernel
{
WakeSignal::WakeSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (m_fd >= 0)
        close(m_fd);
}

DWORD WakeSignal::Ready()
{
    if (m_fd >= 0)
        return ERROR_SUCCESS;
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return FromErrno(errno);
    m_fd = fd;
    return ERROR_SUCCESS;
}

void WakeSignal::Signal()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

bool WakeSignal::WaitUntil(const clock::Deadline& deadline, int otherFd)
{
    // TerminateThread wakes the thread through its signal too.
    TerminationWake termination([](void* signal) { static_cast<WakeSignal*>(signal)->Signal(); }, this);
    if (TerminationRequested())
        return true;
    const int fd = m_fd;
    pollfd fds[2] = {{fd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    nfds_t count = otherFd >= 0 ? 2 : 1;
    for (;;)
    {
        timespec ts{};
        timespec* timeout = nullptr;
        if (deadline)
        {
            auto left = *deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds(0))
                return false;
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &ts;
        }
        int rc = ppoll(fds, count, timeout, nullptr);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return rc == 0 ? false : true;
        if (fds[0].revents)
        {
            uint64_t value;
            [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
        }
        return true;
    }
}

WakeSignal& WakeSignal::Current()
{
    thread_local WakeSignal signal;
    return signal;
}
} // namespace winsim::kernel
