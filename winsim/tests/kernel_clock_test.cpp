// The machine clock's rate scales Sleep and wait time-outs.
#include <gtest/gtest.h>

#include <synchapi.h>
#include <winreg.h>

#include "kernel/unique_handle.h"

#include <chrono>

TEST(KernelClock, RateSettingShortensSleepAndTimeOuts)
{
    // The rate is read once per process, on the first wait: set it before.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WinSim", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD rate = 100;
    ASSERT_EQ(RegSetValueExW(key, u"ClockRate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rate), sizeof rate),
              ERROR_SUCCESS);
    RegCloseKey(key);

    auto start = std::chrono::steady_clock::now();
    Sleep(2000);
    winsim::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 3000), WAIT_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(45)) << "5 s of machine time is 50 ms at rate 100";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}
