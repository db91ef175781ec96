#include "kernel/waitable.h"

#include "kernel/wait.h"

#include <algorithm>

namespace winsim
{
void Waitable::AddWaiter(kernel::Waiter* waiter)
{
    m_waiters.push_back(waiter);
}

void Waitable::RemoveWaiter(kernel::Waiter* waiter)
{
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

size_t Waitable::WaiterCount() const
{
    return static_cast<size_t>(std::count_if(m_waiters.begin(), m_waiters.end(),
                                             [](kernel::Waiter* waiter) { return !waiter->Released(); }));
}

void Waitable::WakeWaiters()
{
    // A released wait takes itself off the list once it runs again; the copy keeps the walk
    // safe from that and from waits that come and go meanwhile.
    auto waiters = m_waiters;
    for (auto* waiter : waiters)
        waiter->TryRelease();
}
} // namespace winsim
