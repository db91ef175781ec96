#include "kernel/event.h"

#include "kernel/wait.h"

#include <winerror.h>

namespace winsim::kernel
{
bool LocalEvent::Take(DWORD)
{
    if (!m_manual)
        m_signaled = false;
    return false;
}

void LocalEvent::Untake(DWORD)
{
    if (!m_manual)
    {
        m_signaled = true;
        WakeWaiters();
    }
}

DWORD LocalEvent::Set()
{
    std::lock_guard<std::mutex> guard(WaitLock());
    m_signaled = true;
    WakeWaiters();
    return ERROR_SUCCESS;
}

DWORD LocalEvent::Reset()
{
    std::lock_guard<std::mutex> guard(WaitLock());
    m_signaled = false;
    return ERROR_SUCCESS;
}

DWORD LocalEvent::Pulse()
{
    // The waits registered now are released by the moment of signal; later ones find the
    // event reset.
    std::lock_guard<std::mutex> guard(WaitLock());
    m_signaled = true;
    WakeWaiters();
    m_signaled = false;
    return ERROR_SUCCESS;
}
} // namespace winsim::kernel
