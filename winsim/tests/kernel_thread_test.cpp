// Threads of the layer: suspended start, priorities, termination before start, exit codes.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <process.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "kernel/unique_handle.h"

#include <atomic>
#include <vector>

using winsim::UniqueHandle;

namespace
{
struct ThreadRun
{
    std::atomic<bool> ran{false};
    std::atomic<DWORD> id{0};
    unsigned code = 0;
};

unsigned WINAPI Body(void* p)
{
    auto* run = static_cast<ThreadRun*>(p);
    run->id = GetCurrentThreadId();
    run->ran = true;
    return run->code;
}

UniqueHandle Begin(ThreadRun& run, unsigned flags, unsigned* id = nullptr)
{
    return UniqueHandle(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Body, &run, flags, id)));
}
} // namespace

TEST(KernelThread, SuspendedThreadRunsOnlyAfterResume)
{
    ThreadRun run;
    run.code = 0x12345678;
    unsigned id = 0;
    auto thread = Begin(run, CREATE_SUSPENDED, &id);
    ASSERT_TRUE(thread);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id % 4, 0u);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 20), WAIT_TIMEOUT);
    EXPECT_FALSE(run.ran);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_EQ(ResumeThread(thread.Get()), 1u);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.id, id);
    ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
    EXPECT_EQ(code, 0x12345678u);
    EXPECT_EQ(ResumeThread(thread.Get()), 0u) << "an ended thread has no suspend count";
}

TEST(KernelThread, TerminateBeforeStartNeverRunsTheThread)
{
    ThreadRun run;
    auto thread = Begin(run, CREATE_SUSPENDED);
    ASSERT_TRUE(TerminateThread(thread.Get(), ERROR_OPERATION_ABORTED));
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    ResumeThread(thread.Get());
    EXPECT_FALSE(run.ran);

    EXPECT_FALSE(TerminateThread(GetCurrentThread(), 1)) << "a running thread cannot be stopped";
    EXPECT_EQ(GetExitCodeThread(GetCurrentThread(), &code), TRUE);
    EXPECT_EQ(code, STILL_ACTIVE);
}

TEST(KernelThread, PriorityValues)
{
    ThreadRun run;
    auto thread = Begin(run, CREATE_SUSPENDED);
    struct Case
    {
        int priority;
        bool valid;
    } cases[] = {
        {THREAD_PRIORITY_IDLE, true},    {THREAD_PRIORITY_LOWEST, true},       {THREAD_PRIORITY_BELOW_NORMAL, true},
        {THREAD_PRIORITY_NORMAL, true},  {THREAD_PRIORITY_ABOVE_NORMAL, true}, {THREAD_PRIORITY_HIGHEST, true},
        {THREAD_PRIORITY_TIME_CRITICAL, true}, {3, false}, {-3, false}, {16, false}, {-16, false},
        {THREAD_MODE_BACKGROUND_BEGIN, false}, // only for the calling thread
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(SetThreadPriority(thread.Get(), c.priority) != FALSE, c.valid) << c.priority;
        if (c.valid)
            EXPECT_EQ(GetThreadPriority(thread.Get()), c.priority);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.priority;
    }
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END));
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    TerminateThread(thread.Get(), 0);
}

TEST(KernelThread, WaitForAllOfManyThreads)
{
    std::vector<ThreadRun> runs(63);
    std::vector<UniqueHandle> threads;
    std::vector<HANDLE> raw;
    for (auto& run : runs)
    {
        threads.push_back(Begin(run, CREATE_SUSPENDED));
        raw.push_back(threads.back().Get());
    }
    for (HANDLE h : raw)
        ASSERT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(raw.size()), raw.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    for (const auto& run : runs)
        EXPECT_TRUE(run.ran);
}

TEST(KernelThread, CurrentIdsAndPseudoHandles)
{
    EXPECT_EQ(GetCurrentThreadId(), GetThreadId(GetCurrentThread()));
    EXPECT_NE(GetCurrentProcessId(), 0u);
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "closing a pseudo-handle does nothing and succeeds";
}
