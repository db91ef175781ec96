// The machine clock's rate scales Sleep and wait time-outs.
#include <gtest/gtest.h>

#include <synchapi.h>
#include <winreg.h>

#include "winsim/unique_handle.h"
#include "registry_test_support.h"

#include <chrono>

namespace
{
// Sets the machine's "ClockRate"; 0 removes it.
void SetRate(DWORD rate)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim", key, KEY_SET_VALUE), ERROR_SUCCESS);
    if (rate)
        ASSERT_EQ(rxtest::SetDword(key.Get(), u"ClockRate", rate), ERROR_SUCCESS);
    else
        RegDeleteValueW(key.Get(), u"ClockRate");
}

std::chrono::steady_clock::duration TimeOfSleep(DWORD milliseconds)
{
    auto start = std::chrono::steady_clock::now();
    Sleep(milliseconds);
    return std::chrono::steady_clock::now() - start;
}
} // namespace

TEST(KernelClock, RateSettingShortensSleepAndTimeOuts)
{
    SetRate(100);

    auto start = std::chrono::steady_clock::now();
    Sleep(2000);
    winsim::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 3000), WAIT_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(45)) << "5 s of machine time is 50 ms at rate 100";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(KernelClock, ARateChangedAfterAWaitIsTakenByTheNextWait)
{
    SetRate(0);
    EXPECT_GE(TimeOfSleep(100), std::chrono::milliseconds(100)) << "no rate: the host's pace";

    SetRate(100);
    EXPECT_LT(TimeOfSleep(20000), std::chrono::milliseconds(1000)) << "20 s of machine time is 200 ms at rate 100";

    SetRate(0);
    EXPECT_GE(TimeOfSleep(100), std::chrono::milliseconds(100)) << "the setting removed: the host's pace again";
}
