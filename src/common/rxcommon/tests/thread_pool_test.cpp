#include "KvComn_ThreadRaise.h"
#include "RX_ThreadPool.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using RX::Interface::IThreadCommand;

constexpr HRESULT kSuccess = 0x00040200;
constexpr HRESULT kNotApplicable = 0x00040203;
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80040201);
constexpr HRESULT kNullArgument = static_cast<HRESULT>(0x80040204);
constexpr HRESULT kInvalidPointer = static_cast<HRESULT>(0x80040205);

// What the commands of one test did, in order: "invoke 3", "free 3", ...
struct Journal
{
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<DWORD> invokeThreads;

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    size_t Count(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::count(lines.begin(), lines.end(), line);
    }
};

// A command that records its calls. Heap commands delete themselves in Free; a clone is a
// heap command whose id is 100 more.
class Command final : public IThreadCommand
{
public:
    Command(Journal& journal, int id, bool onHeap, bool cloneable = true, HRESULT result = 0x1234)
        : m_journal(journal), m_id(id), m_onHeap(onHeap), m_cloneable(cloneable), m_result(result)
    {
    }

    HRESULT Invoke() override
    {
        {
            std::lock_guard<std::mutex> guard(m_journal.lock);
            m_journal.invokeThreads.push_back(::GetCurrentThreadId());
        }
        m_journal.Add("invoke " + std::to_string(m_id));
        return m_result;
    }
    IThreadCommand* Clone() override
    {
        return m_cloneable ? new Command(m_journal, m_id + 100, true) : nullptr;
    }
    void Free() override
    {
        m_journal.Add("free " + std::to_string(m_id));
        if (m_onHeap)
            delete this;
    }

private:
    Journal& m_journal;
    int m_id;
    bool m_onHeap;
    bool m_cloneable;
    HRESULT m_result;
};

// A heap command that journals its run and its Free, in which it deletes itself; what its run
// does is the subclass's.
class HeapCommand : public IThreadCommand
{
public:
    HeapCommand(Journal& journal, int id) : m_journal(journal), m_id(id) {}
    IThreadCommand* Clone() override { return nullptr; }
    void Free() override
    {
        m_journal.Add("free " + std::to_string(m_id));
        delete this;
    }

protected:
    virtual ~HeapCommand() = default;
    void Ran() { m_journal.Add("invoke " + std::to_string(m_id)); }

private:
    Journal& m_journal;
    int m_id;
};

// Throws from Invoke: a C++ exception, or the thread layer's.
class ThrowingCommand final : public HeapCommand
{
public:
    ThrowingCommand(Journal& journal, int id, bool threadLayer) : HeapCommand(journal, id), m_threadLayer(threadLayer) {}
    HRESULT Invoke() override
    {
        Ran();
        if (m_threadLayer)
            KVCOMN_THREAD_RAISE(ERROR_INVALID_DATA);
        throw std::runtime_error("the command failed");
    }

private:
    bool m_threadLayer;
};

// Takes a while to run.
class SlowCommand final : public HeapCommand
{
public:
    SlowCommand(Journal& journal, int id, DWORD milliseconds) : HeapCommand(journal, id), m_ms(milliseconds) {}
    HRESULT Invoke() override
    {
        ::Sleep(m_ms);
        Ran();
        return kSuccess;
    }

private:
    DWORD m_ms;
};

TEST(ThreadPool, InitializeChecksItsCounts)
{
    const struct
    {
        size_t threads;
        size_t concurrent;
        HRESULT result;
    } cases[] = {
        {1, 1, kSuccess},
        {2, 3, kNullArgument},
        {0, 1, kNullArgument},
        {1, 0, kNullArgument},
        {2029, 1, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        RX::Thread::Pool pool;
        EXPECT_EQ(pool.Initialize(c.threads, c.concurrent, THREAD_PRIORITY_NORMAL), c.result)
            << c.threads << "/" << c.concurrent;
        EXPECT_EQ(pool.IsInitialized(), c.result == kSuccess);
        EXPECT_EQ(pool.GetCount(), c.result == kSuccess ? c.threads : 0u);
        if (pool.IsInitialized())
        {
            EXPECT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
            EXPECT_EQ(pool.Uninitialize(INFINITE), kSuccess);
        }
    }
}

TEST(ThreadPool, AFailedStartDoesNotWaitForThreadsThatNeverRan)
{
    Journal journal;
    RX::Thread::Pool pool;
    // An invalid priority fails the first resume and leaves the other threads suspended.
    EXPECT_EQ(pool.Initialize(3, 1, 99), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(pool.IsInitialized());
    EXPECT_EQ(pool.GetCount(), 0u);
    // No port is left behind: a post is refused rather than queued where nothing would run it.
    Command command(journal, 1, false);
    EXPECT_EQ(pool.PostQueueCommand(&command, false), kFailed);
    ASSERT_EQ(pool.Initialize(3, 1, THREAD_PRIORITY_NORMAL), kSuccess) << "the retry";
    EXPECT_EQ(pool.GetCount(), 3u);
    EXPECT_EQ(pool.PostQueueCommand(&command, true), kSuccess);
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
    EXPECT_EQ(journal.Count("invoke 101"), 1u);
    EXPECT_EQ(journal.Count("free 1"), 0u);
}

TEST(ThreadPool, SendRunsOnTheCallersThreadOnlyWhileThePoolRuns)
{
    Journal journal;
    Command command(journal, 1, false);
    RX::Thread::Pool pool;
    EXPECT_EQ(pool.SendQueueCommand(&command), kFailed) << "no port yet";
    EXPECT_EQ(journal.Count("invoke 1"), 0u);
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
    EXPECT_EQ(pool.SendQueueCommand(&command), 0x1234) << "the result of Invoke";
    EXPECT_EQ(journal.invokeThreads.back(), ::GetCurrentThreadId());
    EXPECT_EQ(pool.SendQueueCommand(nullptr), kNullArgument);
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
    EXPECT_EQ(journal.Count("free 1"), 0u) << "a sent command stays the caller's";

    EXPECT_EQ(pool.SendQueueCommand(&command), kFailed);
    EXPECT_EQ(pool.PostQueueCommand(&command, true), kFailed);
    EXPECT_EQ(pool.PostQueueCommandEx(&command, false, true), kFailed);
    EXPECT_EQ(journal.Count("invoke 1"), 1u);
}

TEST(ThreadPool, PostedCommandsFollowTheOwnershipRules)
{
    Journal journal;
    Command callers(journal, 2, false);
    Command uncloneable(journal, 3, false, false);
    RX::Thread::Pool pool;
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);

    EXPECT_EQ(pool.PostQueueCommand(new Command(journal, 1, true), false), kSuccess);
    EXPECT_EQ(pool.PostQueueCommand(&callers, true), kSuccess);
    EXPECT_EQ(pool.PostQueueCommandEx(&uncloneable, true, false), kInvalidPointer);
    EXPECT_EQ(pool.PostQueueCommandEx(&callers, true, true), kNotApplicable) << "nothing is diverted here";
    EXPECT_EQ(pool.PostQueueCommandEx(&callers, false, true), kNotApplicable);
    EXPECT_EQ(pool.PostQueueCommandEx(nullptr, false, false), kInvalidPointer) << "nothing to queue, as a failed clone";
    EXPECT_EQ(pool.PostQueueCommand(nullptr, true), kInvalidPointer);
    EXPECT_EQ(pool.SendQueueCommand(nullptr), kNullArgument);
    EXPECT_FALSE(pool.PostCommand(nullptr)) << "a null command would be a stop packet";
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);

    EXPECT_EQ(journal.Count("invoke 1"), 1u);
    EXPECT_EQ(journal.Count("free 1"), 1u) << "a command posted without clone is the pool's";
    EXPECT_EQ(journal.Count("invoke 102"), 1u);
    EXPECT_EQ(journal.Count("free 102"), 2u) << "the queued clone after it ran, the diverted one at once";
    EXPECT_EQ(journal.Count("invoke 2"), 0u);
    EXPECT_EQ(journal.Count("free 2"), 0u) << "the caller's own command is never freed";
    EXPECT_EQ(journal.Count("free 3"), 0u);
    {
        std::lock_guard<std::mutex> guard(journal.lock);
        auto invoke = std::find(journal.lines.begin(), journal.lines.end(), "invoke 1");
        auto free = std::find(journal.lines.begin(), journal.lines.end(), "free 1");
        EXPECT_LT(invoke, free) << "freed after it ran";
        for (DWORD thread : journal.invokeThreads)
            EXPECT_NE(thread, ::GetCurrentThreadId()) << "posted commands run on a worker";
    }
}

TEST(ThreadPool, TenCommandsOnOneWorkerRunInPostingOrderBeforeTheStop)
{
    Journal journal;
    RX::Thread::Pool pool;
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
    for (int id = 1; id <= 10; ++id)
        ASSERT_EQ(pool.PostQueueCommand(new Command(journal, id, true), false), kSuccess);
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
    std::vector<std::string> expected;
    for (int id = 1; id <= 10; ++id)
    {
        expected.push_back("invoke " + std::to_string(id));
        expected.push_back("free " + std::to_string(id));
    }
    EXPECT_EQ(journal.lines, expected);
}

TEST(ThreadPool, ACommandThatThrowsIsFreedAndItsWorkerGoesOn)
{
    Journal journal;
    RX::Thread::Pool pool;
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
    ASSERT_EQ(pool.PostQueueCommand(new ThrowingCommand(journal, 1, false), false), kSuccess);
    ASSERT_EQ(pool.PostQueueCommand(new ThrowingCommand(journal, 2, true), false), kSuccess);
    for (int id = 3; id <= 7; ++id)
        ASSERT_EQ(pool.PostQueueCommand(new Command(journal, id, true), false), kSuccess);
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
    for (int id = 1; id <= 7; ++id)
    {
        EXPECT_EQ(journal.Count("invoke " + std::to_string(id)), 1u) << id;
        EXPECT_EQ(journal.Count("free " + std::to_string(id)), 1u) << id;
    }
}

TEST(ThreadPool, AStopThatTimedOutIsFinishedLaterOrByTheDestructor)
{
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "the pool destroyed" : "stopped again");
        Journal journal;
        auto pool = std::make_unique<RX::Thread::Pool>();
        ASSERT_EQ(pool->Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
        ASSERT_EQ(pool->PostQueueCommand(new SlowCommand(journal, 1, 300), false), kSuccess);
        EXPECT_EQ(pool->Uninitialize(50), HRESULT_FROM_WIN32(WAIT_TIMEOUT));
        Command refused(journal, 2, false);
        EXPECT_EQ(pool->PostQueueCommand(&refused, false), kFailed) << "stopping";
        if (destroy)
        {
            pool.reset();
        }
        else
        {
            EXPECT_EQ(pool->Uninitialize(INFINITE), kSuccess);
            EXPECT_FALSE(pool->IsInitialized());
        }
        EXPECT_EQ(journal.Count("invoke 1"), 1u);
        EXPECT_EQ(journal.Count("free 1"), 1u);
        EXPECT_EQ(journal.Count("free 2"), 0u) << "a refused command stays the caller's";
    }
}

// A task that posts two commands through the pool's callback when it runs.
class Task final : public RX::Interface::IThreadTask
{
public:
    Task(Journal& journal, bool start) : m_journal(journal), m_start(start) {}
    bool OnStartTask() override { return m_start; }
    void OnCommandFinished(IThreadCommand* command) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished.push_back(command);
    }
    void Run(RX::Interface::IThreadTaskCallBack* callback) override
    {
        for (int id : {1, 2})
        {
            auto* command = new Command(m_journal, id, true);
            command->m_pIThreadTask = this;
            m_posted.push_back(command);
            callback->PostCommand(command);
        }
    }

    std::vector<IThreadCommand*> m_posted;
    std::vector<IThreadCommand*> m_finished;

private:
    Journal& m_journal;
    bool m_start;
    std::mutex m_lock;
};

TEST(ThreadPool, TasksPostTheirCommandsAndHearWhenEachFinished)
{
    Journal journal;
    RX::Thread::Pool pool;
    Task refusing(journal, false);
    EXPECT_EQ(pool.PostQueueTask(refusing), kFailed) << "no port yet";
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
    EXPECT_EQ(pool.PostQueueTask(refusing), kFailed);
    EXPECT_TRUE(refusing.m_posted.empty());

    Task task(journal, true);
    EXPECT_EQ(pool.PostQueueTask(task), kSuccess);
    ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
    EXPECT_EQ(task.m_finished, task.m_posted);
    EXPECT_EQ(journal.Count("free 1") + journal.Count("free 2"), 2u);
}

TEST(ThreadPool, ATaskPostingWhileThePoolStopsIsRefused)
{
    Journal journal;
    RX::Thread::Pool pool;
    ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
    ASSERT_EQ(pool.PostQueueCommand(new SlowCommand(journal, 1, 300), false), kSuccess);
    std::thread stopper([&] { EXPECT_EQ(pool.Uninitialize(INFINITE), kSuccess); });
    while (!pool.IsStopping())
        std::this_thread::yield();
    Command late(journal, 2, false);
    EXPECT_FALSE(pool.PostCommand(&late)) << "behind the stop packets it would never run";
    stopper.join();
    EXPECT_EQ(journal.Count("invoke 1"), 1u);
    EXPECT_EQ(journal.Count("free 2"), 0u) << "a refused command stays the task's";
}

// A command that only counts: how many ran and how many were freed, of those the pool accepted.
class CountedCommand final : public IThreadCommand
{
public:
    CountedCommand(std::atomic<int>& ran, std::atomic<int>& freed) : m_ran(ran), m_freed(freed) {}
    HRESULT Invoke() override
    {
        ++m_ran;
        return kSuccess;
    }
    IThreadCommand* Clone() override { return new CountedCommand(m_ran, m_freed); }
    void Free() override
    {
        ++m_freed;
        delete this;
    }

private:
    std::atomic<int>& m_ran;
    std::atomic<int>& m_freed;
};

TEST(ThreadPool, APostRacingTheStopIsRefusedOrRunsAndIsFreed)
{
    for (int round = 0; round < 200; ++round)
    {
        RX::Thread::Pool pool;
        ASSERT_EQ(pool.Initialize(1, 1, THREAD_PRIORITY_NORMAL), kSuccess);
        std::atomic<int> accepted{0}, ran{0}, freed{0}, posting{0};
        std::vector<std::thread> posters;
        for (int i = 0; i < 4; ++i)
            posters.emplace_back(
                [&]
                {
                    bool counted = false;
                    for (;;)
                    {
                        auto* command = new CountedCommand(ran, freed);
                        if (pool.PostQueueCommand(command, false) != kSuccess)
                        {
                            delete command; // refused: still the caller's
                            break;
                        }
                        ++accepted;
                        if (!counted)
                            counted = (++posting, true);
                    }
                });
        while (posting < 4)
            std::this_thread::yield();
        ASSERT_EQ(pool.Uninitialize(INFINITE), kSuccess);
        for (auto& poster : posters)
            poster.join();
        ASSERT_EQ(ran.load(), accepted.load()) << "round " << round << ": an accepted command never ran";
        ASSERT_EQ(freed.load(), accepted.load()) << "round " << round << ": an accepted command was lost";
    }
}
} // namespace
