#include "KvComn_Process.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST(ProcessHelpers, CurrentProcessAndThread)
{
    EXPECT_EQ(KvCommon::Process::GetCurrentProcessId(), ::GetCurrentProcessId());
    EXPECT_EQ(KvCommon::Process::GetCurrentThreadId(), ::GetCurrentThreadId());
    bool wow64 = true;
    DWORD error = 0xFF;
    EXPECT_TRUE(KvCommon::Process::IsWow64ModeProcess(wow64, &error));
    EXPECT_FALSE(wow64);
    EXPECT_EQ(error, 0u);
}

TEST(ProcessHelpers, MessageWaitDispatchesWhatIsQueuedAndReportsTheWait)
{
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(KvCommon::Process::MsgWaitForSingleObject(event, 20), DWORD(WAIT_TIMEOUT));
    MSG message;
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) << "the queued message was dispatched";

    const DWORD self = ::GetCurrentThreadId();
    std::thread setter([&] {
        ::PostThreadMessageW(self, WM_USER, 0, 0); // a message does not end the wait
        ::Sleep(30);
        ::SetEvent(event);
    });
    EXPECT_EQ(KvCommon::Process::MsgWaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(KvCommon::Process::MsgWaitForSingleObject(nullptr, 0), WAIT_FAILED);
    ::CloseHandle(event);
}
} // namespace
