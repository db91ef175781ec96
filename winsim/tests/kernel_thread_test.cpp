// Threads of the layer: suspended start, priorities, termination, exit codes.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <handleapi.h>
#include <ioapiset.h>
#include <process.h>
#include <processthreadsapi.h>
#include <synchapi.h>
#include <winuser.h>

#include "winsim/unique_handle.h"
#include "table_rows.h"

#include <atomic>
#include <thread>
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
}

// What a thread blocked in a wait waits on; the thread's routine never gets past the wait.
struct Blocked
{
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE remote = CreateEventW(nullptr, FALSE, FALSE, u"Local\\kernel-thread-terminate");
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\kernel-thread-terminate");
    void (*wait)(Blocked&) = nullptr;
    std::atomic<bool> waiting{false}, passed{false};
    ~Blocked()
    {
        for (HANDLE h : {local, remote, port, mutex})
            CloseHandle(h);
    }
};

DWORD WINAPI BlockedBody(void* p)
{
    auto* b = static_cast<Blocked*>(p);
    WaitForSingleObject(b->mutex, INFINITE); // owned until the thread ends
    b->waiting = true;
    b->wait(*b);
    b->passed = true;
    return 1;
}

TEST(KernelThread, TerminateEndsAThreadBlockedInEachWait)
{
    struct Case
    {
        const char* name;
        void (*wait)(Blocked&);
    } cases[] = {
        {"an event of this process", [](Blocked& b) { WaitForSingleObject(b.local, INFINITE); }},
        {"an event of the server", [](Blocked& b) { WaitForSingleObject(b.remote, INFINITE); }},
        {"a wait with a time-out", [](Blocked& b) { WaitForSingleObject(b.remote, 600000); }},
        {"either kind", [](Blocked& b) {
             HANDLE both[] = {b.local, b.remote};
             WaitForMultipleObjects(2, both, FALSE, INFINITE);
         }},
        {"Sleep", [](Blocked&) { Sleep(INFINITE); }},
        {"a completion port", [](Blocked& b) {
             DWORD bytes;
             ULONG_PTR key;
             LPOVERLAPPED overlapped;
             GetQueuedCompletionStatus(b.port, &bytes, &key, &overlapped, INFINITE);
         }},
        {"the message queue", [](Blocked&) {
             MSG m;
             GetMessageW(&m, nullptr, 0, 0);
         }},
        {"a thread that ends itself", [](Blocked&) { TerminateThread(GetCurrentThread(), ERROR_OPERATION_ABORTED); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Blocked b;
        b.wait = c.wait;
        UniqueHandle thread(CreateThread(nullptr, 0, &BlockedBody, &b, 0, nullptr));
        ASSERT_TRUE(thread);
        while (!b.waiting)
            Sleep(1);
        Sleep(20); // into the wait

        ASSERT_TRUE(TerminateThread(thread.Get(), ERROR_OPERATION_ABORTED));
        ASSERT_EQ(WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
        EXPECT_EQ(code, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
        EXPECT_FALSE(b.passed);
        EXPECT_EQ(WaitForSingleObject(b.mutex, 0), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(b.mutex));
        // The ended wait took nothing: what it waited for goes to the next waiter.
        SetEvent(b.local);
        SetEvent(b.remote);
        PostQueuedCompletionStatus(b.port, 0, 1, nullptr);
        EXPECT_EQ(WaitForSingleObject(b.local, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(b.remote, 0), WAIT_OBJECT_0);
        DWORD bytes;
        ULONG_PTR key = 0;
        LPOVERLAPPED overlapped;
        EXPECT_TRUE(GetQueuedCompletionStatus(b.port, &bytes, &key, &overlapped, 0));
        EXPECT_TRUE(TerminateThread(thread.Get(), 2)) << "an ended thread";
        ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
        EXPECT_EQ(code, static_cast<DWORD>(ERROR_OPERATION_ABORTED)) << "keeps its first code";
    }
}

TEST(KernelThread, ThreadAskedToEndOutsideAWaitEndsAtItsNextWait)
{
    static std::atomic<bool> terminated{false}, passed{false};
    UniqueHandle thread(CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            while (!terminated)
                std::this_thread::yield(); // computing, not waiting
            Sleep(1);
            passed = true;
            return 1;
        },
        nullptr, 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_TRUE(TerminateThread(thread.Get(), 0x1234));
    terminated = true;
    ASSERT_EQ(WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.Get(), &code));
    EXPECT_EQ(code, 0x1234u);
    EXPECT_FALSE(passed);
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
        SCOPED_TRACE(rxtest::RowOf(cases, c));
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
