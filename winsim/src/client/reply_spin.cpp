#include "client/reply_spin.h"

#include <algorithm>
#include <sched.h>

namespace winsim::client
{
namespace
{
bool MoreThanOneCpu()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}
} // namespace

ReplySpin::ReplySpin() : m_mayWatch(MoreThanOneCpu()) {}

std::chrono::microseconds ReplySpin::Window()
{
    if (!m_mayWatch)
        return {};
    if (m_resting > 0)
    {
        --m_resting;
        return {};
    }
    return kWindow;
}

void ReplySpin::Watched(Watch watch)
{
    switch (watch)
    {
    case Watch::InTime:
        m_lateInRow = 0;
        m_restsInRow = 0;
        return;
    case Watch::Late:
        if (++m_lateInRow >= kLateBeforeRest)
            Rest();
        return;
    case Watch::LostCpu:
        Rest();
        return;
    }
}

void ReplySpin::Rest()
{
    m_resting = std::min(kFirstRest << std::min(m_restsInRow, 6u), kLongestRest);
    ++m_restsInRow;
}
} // namespace winsim::client
