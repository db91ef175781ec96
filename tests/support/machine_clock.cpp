#include "machine_clock.h"

namespace rxtest
{
void MachineClockPerTest::OnTestStart(const ::testing::TestInfo&)
{
    m_rate.emplace(HKEY_LOCAL_MACHINE, u"Software\\WinSim", std::vector<std::u16string>{u"ClockRate"});
    m_pipeTimeout.emplace(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control",
                          std::vector<std::u16string>{u"ServicesPipeTimeout"});
}

void MachineClockPerTest::OnTestEnd(const ::testing::TestInfo&)
{
    for (auto* saved : {&m_rate, &m_pipeTimeout})
        if (*saved)
            (*saved)->Restore();
}
} // namespace rxtest
