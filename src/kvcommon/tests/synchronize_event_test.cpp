#include "KvComn_Synchronize.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using KvCommon::Synchronize::Event;

TEST(SynchronizeEvent, UnnamedEventSignalsAndResets)
{
    Event event(INFINITE);
    DWORD error = 0xFF;
    ASSERT_TRUE(event.Create(nullptr, true, true, false, KvCommon::kNameScopeLocal, &error));
    EXPECT_EQ(error, 0u);
    const DWORD zero = 0;
    EXPECT_FALSE(event.WaitForSignal(&zero, &error));
    EXPECT_EQ(error, DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(event.SetEvent(&error));
    EXPECT_TRUE(event.WaitForSignal(&zero, &error));
    EXPECT_TRUE(event.WaitForSignal(&zero, &error)) << "manual reset stays signalled";
    ASSERT_TRUE(event.ResetEvent(&error));
    EXPECT_FALSE(event.WaitForSignal(&zero, &error));

    EXPECT_FALSE(event.CreateSingleLocal(u"", &error)) << "a created event is not created again";
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(event.Close(&error));
    EXPECT_FALSE(event.Close(&error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
}

TEST(SynchronizeEvent, EventNeverCreatedFailsWithInvalidHandle)
{
    Event event(INFINITE);
    using Operation = bool (Event::*)(DWORD*);
    for (const auto& [name, op] : {std::pair{"SetEvent", Operation(&Event::SetEvent)}, {"ResetEvent", &Event::ResetEvent},
                                   {"PulseEvent", &Event::PulseEvent}, {"Close", &Event::Close}})
    {
        SCOPED_TRACE(name);
        DWORD error = 0;
        EXPECT_FALSE((event.*op)(&error));
        EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    }
}

TEST(SynchronizeEvent, AutoResetReleasesOneWaitAndTheDefaultTimeOutApplies)
{
    const DWORD defaultTimeout = 20;
    Event event(defaultTimeout);
    ASSERT_TRUE(event.Create(u"", true, false, false, KvCommon::kNameScopeLocal));
    DWORD error = 0;
    EXPECT_FALSE(event.WaitForSignal(nullptr, &error)) << "20 ms pass without a signal";
    EXPECT_EQ(error, DWORD(WAIT_TIMEOUT));
    std::thread setter([&] { event.SetEvent(); });
    const DWORD infinite = INFINITE;
    EXPECT_TRUE(event.WaitForSignal(&infinite, &error));
    setter.join();
    const DWORD zero = 0;
    EXPECT_FALSE(event.WaitForSignal(&zero, &error)) << "the wait took the signal";
}
} // namespace
