#include "KvComn_Exception.h"
#include "KvComn_ThreadBaseEx.h"
#include "KvComn_ThreadIocp.h"
#include "thread_test_support.h"

#include <gtest/gtest.h>
#include <winsim/unique_handle.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
using KvCommon::AccessControl::SecurityAttributes;
using KvCommon::Thread::BaseEx;
using KvCommon::Thread::IOCompletionPort;
using thread_test::RaisedCode;

std::atomic<int> g_ran{0};

unsigned WINAPI CountAndEnd(void*)
{
    ++g_ran;
    return 0;
}

// Runs until the event its argument is gets set.
unsigned WINAPI WaitForEvent(void* event)
{
    ::WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

// An unnamed manual-reset event owned for one test.
struct TestEvent
{
    winsim::UniqueHandle owner{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE handle = owner.Get();
};

// A thread set that is always closed at the end of a test.
struct Threads : BaseEx
{
    ~Threads() override { Close(); }
};

TEST(ThreadSet, CountsOutsideOneTo2028AreRefusedAndCreateNothing)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    for (size_t count : {size_t(0), size_t(2029)})
    {
        Threads set;
        EXPECT_EQ(RaisedCode([&] { set.Create(count, attributes, &CountAndEnd, nullptr); }),
                  DWORD(ERROR_INVALID_PARAMETER))
            << count;
        EXPECT_EQ(set.GetCount(), 0u) << count;
    }
    Threads set;
    EXPECT_EQ(RaisedCode([&] { set.Create(1, attributes, nullptr, nullptr); }), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RaisedCode([&] { set.Create(2028, attributes, &CountAndEnd, nullptr); }), 0u);
    EXPECT_EQ(set.GetCount(), 2028u);
    set.CancelSuspended();
}

TEST(ThreadSet, EmptySetCannotBeResumedNorWaitedFor)
{
    Threads set;
    EXPECT_EQ(RaisedCode([&] { set.Resume(THREAD_PRIORITY_NORMAL); }), DWORD(ERROR_SERVICE_NO_THREAD));
    EXPECT_EQ(RaisedCode([&] { set.Wait(INFINITE, false); }), DWORD(ERROR_INVALID_DATA));
}

TEST(ThreadSet, ThreadsStartOnResumeAndAreWaitedForBeyondOneWaitGroup)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    Threads set;
    g_ran = 0;
    set.Create(130, attributes, &CountAndEnd, nullptr);
    EXPECT_EQ(set.GetCount(), 130u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_ran.load(), 0) << "created suspended";
    set.Resume(THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(RaisedCode([&] { set.Wait(INFINITE, false); }), 0u);
    EXPECT_EQ(g_ran.load(), 130);
}

TEST(ThreadSet, FailedResumeEndsThatThreadAndReportsItsError)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    Threads set;
    g_ran = 0;
    set.Create(3, attributes, &CountAndEnd, nullptr);
    EXPECT_EQ(RaisedCode([&] { set.Resume(99); }), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(set.GetCount(), 2u) << "the failing thread left the set";
    set.CancelSuspended();
    EXPECT_EQ(set.GetCount(), 0u);
    EXPECT_EQ(g_ran.load(), 0) << "no thread ever ran";
}

TEST(ThreadSet, WaitTimesOutWith258)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    TestEvent end;
    Threads set;
    set.Create(1, attributes, &WaitForEvent, end.handle);
    set.Resume(THREAD_PRIORITY_NORMAL);
    for (bool pump : {false, true})
        EXPECT_EQ(RaisedCode([&] { set.Wait(30, pump); }), DWORD(WAIT_TIMEOUT)) << pump;
    ::SetEvent(end.handle);
    EXPECT_EQ(RaisedCode([&] { set.Wait(INFINITE, true); }), 0u);
}

TEST(ThreadSet, MessagesKeepAPumpingWaitGoing)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    TestEvent end;
    Threads set;
    set.Create(1, attributes, &WaitForEvent, end.handle);
    set.Resume(THREAD_PRIORITY_NORMAL);
    const DWORD self = ::GetCurrentThreadId();
    // Messages come far more often than the time-out, so that a loaded host stalling the
    // poster now and then does not make it run out.
    std::thread poster([&] {
        for (int i = 0; i < 150; ++i)
        {
            ::PostThreadMessageW(self, WM_USER, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::SetEvent(end.handle);
    });
    // Each message starts the time-out anew: the thread ends after about three time-outs.
    const DWORD code = RaisedCode([&] { set.Wait(1000, true); });
    poster.join();
    EXPECT_EQ(code, 0u);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

TEST(ThreadSet, WaitHelpersRejectWhatTheyCannotWaitFor)
{
    HANDLE handles[64] = {};
    const struct
    {
        DWORD count;
        const HANDLE* handles;
    } cases[] = {{0, handles}, {1, nullptr}, {64, handles}};
    for (const auto& c : cases)
        for (auto [name, helper] : {std::pair{"WaitForThreads", &BaseEx::WaitForThreads},
                                    {"WaitForThreadsWithMessages", &BaseEx::WaitForThreadsWithMessages}})
            EXPECT_EQ(RaisedCode([&] { helper(c.count, c.handles, true, 0, nullptr); }), DWORD(ERROR_BAD_ARGUMENTS))
                << name << ", " << c.count;
}

TEST(ThreadIocp, PortRefusalsAndTimeOut)
{
    IOCompletionPort port;
    DWORD error = 0;
    EXPECT_FALSE(port.IsCreated(&error));
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RaisedCode([&] { port.Post(1, 0, nullptr); }), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RaisedCode([&] { port.GetQueuedCompletionStatus(nullptr, 0, nullptr, nullptr); }),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RaisedCode([&] { port.Create(0); }), DWORD(ERROR_BAD_ARGUMENTS));

    port.Create(1);
    EXPECT_TRUE(port.IsCreated(&error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(RaisedCode([&] { port.Create(1); }), DWORD(ERROR_ALREADY_EXISTS));
    ULONG_PTR key = 0x55;
    EXPECT_EQ(RaisedCode([&] { port.GetQueuedCompletionStatus(&key, 10, nullptr, nullptr); }), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(key, 0x55u) << "no output on failure";

    port.Post(7, 3, nullptr);
    DWORD bytes = 0;
    port.GetQueuedCompletionStatus(&key, 0, &bytes, nullptr);
    EXPECT_EQ(key, 7u);
    EXPECT_EQ(bytes, 3u);
    port.Close();
    EXPECT_FALSE(port.IsCreated());
    EXPECT_EQ(RaisedCode([&] { port.Close(); }), 0u) << "closing no port does nothing";
}
} // namespace
