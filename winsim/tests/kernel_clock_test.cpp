// The machine clock's rate scales Sleep and wait time-outs.
#include <gtest/gtest.h>

#include <synchapi.h>
#include <winreg.h>

#include "winsim/unique_handle.h"
#include "registry_test_support.h"

#include <chrono>

TEST(KernelClock, RateSettingShortensSleepAndTimeOuts)
{
    // The rate is read once per process, on the first wait: set it before.
    {
        rxtest::Key key;
        ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim", key, KEY_SET_VALUE), ERROR_SUCCESS);
        ASSERT_EQ(rxtest::SetDword(key.Get(), u"ClockRate", 100), ERROR_SUCCESS);
    }

    auto start = std::chrono::steady_clock::now();
    Sleep(2000);
    winsim::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 3000), WAIT_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(45)) << "5 s of machine time is 50 ms at rate 100";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}
