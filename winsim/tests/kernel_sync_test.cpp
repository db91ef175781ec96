// Critical sections, unnamed events and the wait functions within one process.
#include <gtest/gtest.h>

#include <process.h>
#include <processthreadsapi.h>
#include <synchapi.h>
#include <errhandlingapi.h>

#include "kernel/diagnostics.h"
#include "kernel_waiting.h"
#include "winsim/unique_handle.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using winsim::UniqueHandle;

namespace
{

UniqueHandle Event(bool manual, bool initial)
{
    return UniqueHandle(CreateEventW(nullptr, manual, initial, nullptr));
}
} // namespace

TEST(KernelCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    auto tryFromOther = [&] {
        BOOL entered = FALSE;
        std::thread([&] {
            entered = TryEnterCriticalSection(&cs);
            if (entered)
                LeaveCriticalSection(&cs);
        }).join();
        return entered;
    };
    EXPECT_FALSE(tryFromOther());
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(tryFromOther()) << "one Leave of two Enters keeps the section";
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(tryFromOther());
    DeleteCriticalSection(&cs);
}

TEST(KernelCriticalSection, SerialisesContendingThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST(KernelEvent, ResetModes)
{
    struct Case
    {
        const char* name;
        bool manual;
        bool initial;
        DWORD first, second; // two waits with time-out 0
    } cases[] = {
        {"auto, signalled: the first wait takes it", false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, signalled: stays signalled", true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, not signalled", false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual, not signalled", true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto event = Event(c.manual, c.initial);
        ASSERT_TRUE(event) << c.name;
        EXPECT_EQ(GetLastError(), 0u) << c.name;
        EXPECT_EQ(WaitForSingleObject(event.Get(), 0), c.first) << c.name;
        EXPECT_EQ(WaitForSingleObject(event.Get(), 0), c.second) << c.name;
        EXPECT_TRUE(SetEvent(event.Get()));
        EXPECT_TRUE(ResetEvent(event.Get()));
        EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT) << c.name << " after reset";
    }
}

TEST(KernelEvent, PulseReleasesOnlyTheThreadsWaitingNow)
{
    for (bool manual : {true, false})
        kernel_test::ExpectPulseReleasesCurrentWaiters(Event(manual, false).Get(), manual);
}

TEST(KernelWait, AnyGivesTheLowestSignalledIndexAndAllTakesEveryObject)
{
    auto a = Event(false, false), b = Event(false, true), c = Event(false, true);
    HANDLE set[] = {a.Get(), b.Get(), c.Get()};
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT);

    SetEvent(b.Get());
    SetEvent(c.Get());
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 0), WAIT_TIMEOUT) << "a is not signalled";
    EXPECT_EQ(WaitForSingleObject(b.Get(), 0), WAIT_OBJECT_0) << "a failed wait for all takes nothing";
    SetEvent(b.Get());

    std::thread setter([&] {
        kernel_test::AwaitWaiters(a.Get(), 1);
        SetEvent(a.Get());
    });
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT) << "the wait for all took every event";
}

// A thread that cannot have its wake signal (the process is out of descriptors) does not sleep
// where nothing wakes it: a wait that must sleep fails with the error; one that need not
// sleep still answers, and once a descriptor is free the thread waits again.
TEST(KernelWait, AThreadOutOfDescriptorsFailsItsWaitInsteadOfSleeping)
{
    auto event = Event(true, false);
    auto other = Event(true, true);
    // The same waits once with descriptors to spare: what the sanitizers look up on their
    // first pass (with a pipe) is known before none is left.
    std::thread([&] {
        WaitForSingleObject(other.Get(), INFINITE);
        WaitForSingleObject(event.Get(), 10);
    }).join();
    SetEvent(event.Get());
    ResetEvent(event.Get());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The waiting thread starts with descriptors to spare and waits only once none is left.
    // Plain flags between the threads: nothing that could ask for a descriptor.
    DWORD result = 0, error = 0, ready = 0, later = 0;
    std::atomic<int> phase{0}; // 1: no descriptor left; 2: the wait failed; 3: free again
    auto until = [&phase](int value) {
        while (phase != value)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::thread waiter([&] {
        until(1);
        ready = WaitForSingleObject(other.Get(), INFINITE);
        SetLastError(0);
        result = WaitForSingleObject(event.Get(), 2000);
        error = GetLastError();
        phase = 2;
        until(3);
        later = WaitForSingleObject(event.Get(), 5000);
    });
    std::vector<int> filler;
    rlimit low = saved;
    low.rlim_cur = 0;
    for (int fd = 0; fd < 4096; ++fd)
        if (fcntl(fd, F_GETFD) >= 0)
            low.rlim_cur = static_cast<rlim_t>(fd) + 1;
    low.rlim_cur += 8;
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    phase = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(event.Get());
    until(2);
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ResetEvent(event.Get());
    phase = 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(event.Get());
    waiter.join();
    EXPECT_EQ(ready, WAIT_OBJECT_0) << "a wait that need not sleep answers";
    EXPECT_EQ(result, WAIT_FAILED);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    EXPECT_EQ(later, WAIT_OBJECT_0) << "with a descriptor free the thread waits again";
}

TEST(KernelWait, TimeOutAndBadArguments)
{
    auto event = Event(true, false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event.Get(), 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

    HANDLE twice[] = {event.Get(), event.Get()};
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event.Get());
    HANDLE withProcess[] = {event.Get(), GetCurrentProcess()};
    HANDLE withThread[] = {GetCurrentThread()};
    struct Case
    {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL all;
        DWORD error;
    } cases[] = {
        {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"more than 64", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {"the current process's pseudo-handle", 2, withProcess, FALSE, ERROR_INVALID_HANDLE},
        {"the current thread's pseudo-handle", 1, withThread, TRUE, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7770), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_TIMEOUT) << "twice is fine for a wait for any";

    // The two low bits of a handle are tags that every handle function ignores.
    ASSERT_TRUE(SetEvent(event.Get()));
    for (uintptr_t tag : {1, 2, 3})
    {
        HANDLE tagged = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(event.Get()) | tag);
        EXPECT_EQ(WaitForSingleObject(tagged, 0), WAIT_OBJECT_0) << tag;
        EXPECT_EQ(WaitForMultipleObjects(1, &tagged, TRUE, 0), WAIT_OBJECT_0) << tag;
    }
}
