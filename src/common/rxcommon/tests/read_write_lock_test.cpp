#include "ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// A thread that takes the lock (for reading or writing) and holds it until released.
class Holder
{
public:
    Holder(CReadWriteLock& lock, bool write) : m_lock(lock), m_write(write)
    {
        m_thread = std::thread([this] {
            m_write ? m_lock.LockWrite(nullptr) : m_lock.LockRead(nullptr);
            m_held = true;
            while (!m_release)
                std::this_thread::sleep_for(1ms);
            m_write ? m_lock.UnlockWrite(nullptr) : m_lock.UnlockRead(nullptr);
        });
    }
    ~Holder() { Release(); }
    // Whether the lock was granted within the time (by default: at all, on a slow machine).
    bool Held(std::chrono::milliseconds within = 5000ms) const
    {
        auto end = std::chrono::steady_clock::now() + within;
        while (!m_held && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return m_held;
    }
    // Lets the thread unlock once it holds the lock.
    void Signal() { m_release = true; }
    // Signals and waits for the thread: only for a holder that holds the lock.
    void Release()
    {
        Signal();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    CReadWriteLock& m_lock;
    bool m_write;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// The holders of one test: at the end all are signalled before any is joined, so that a
// holder still blocked behind another gets its turn.
class Holders
{
public:
    explicit Holders(CReadWriteLock& lock) : m_lock(lock) {}
    ~Holders()
    {
        for (auto& h : m_holders)
            h->Signal();
        m_holders.clear();
    }
    Holder& Reader() { return Add(false); }
    Holder& Writer() { return Add(true); }

private:
    Holder& Add(bool write)
    {
        m_holders.push_back(std::make_unique<Holder>(m_lock, write));
        return *m_holders.back();
    }

    CReadWriteLock& m_lock;
    std::vector<std::unique_ptr<Holder>> m_holders;
};

TEST(ReadWriteLock, ReadersShareAndAWriterWaitsForThemAll)
{
    CReadWriteLock lock;
    Holders holders(lock);
    Holder& first = holders.Reader();
    Holder& second = holders.Reader();
    ASSERT_TRUE(first.Held());
    ASSERT_TRUE(second.Held());
    Holder& writer = holders.Writer();
    EXPECT_FALSE(writer.Held(50ms));
    first.Release();
    EXPECT_FALSE(writer.Held(50ms));
    second.Release();
    EXPECT_TRUE(writer.Held());
}

TEST(ReadWriteLock, PreferenceDecidesWhetherANewReaderPassesAWaitingWriter)
{
    const struct
    {
        const char* name;
        DWORD mode;
        bool readerPasses;
    } cases[] = {
        {"readers first", CReadWriteLock::kPreferReaders, true},
        {"unknown mode", 9, true},
        {"writers first", CReadWriteLock::kPreferWriters, false},
    };
    for (const auto& c : cases)
    {
        CReadWriteLock lock;
        lock.SetPreferenceMode(c.mode);
        Holders holders(lock);
        ASSERT_TRUE(holders.Reader().Held()) << c.name;
        EXPECT_FALSE(holders.Writer().Held(30ms)) << c.name;
        EXPECT_EQ(holders.Reader().Held(50ms), c.readerPasses) << c.name;
    }
}

TEST(ReadWriteLock, AlternatingModeTakesTurns)
{
    CReadWriteLock lock; // mode 0
    Holders holders(lock);
    Holder& reader = holders.Reader();
    ASSERT_TRUE(reader.Held());
    Holder& writer = holders.Writer();
    EXPECT_FALSE(writer.Held(30ms));
    Holder& readerBeforeTurn = holders.Reader();
    EXPECT_TRUE(readerBeforeTurn.Held()) << "no reader has unlocked yet";
    readerBeforeTurn.Release(); // a reader unlocks while the writer waits: writers' turn
    Holder& blocked = holders.Reader();
    EXPECT_FALSE(blocked.Held(50ms));
    reader.Release();
    EXPECT_TRUE(writer.Held());
    EXPECT_FALSE(blocked.Held(30ms));
    Holder& secondWriter = holders.Writer();
    EXPECT_FALSE(secondWriter.Held(30ms));
    // The writer unlocks: its turn is over, so the waiting reader is admitted although
    // another writer waits; which of the two takes the lock first is up to the scheduler.
    writer.Release();
    blocked.Signal();
    secondWriter.Signal();
    EXPECT_TRUE(blocked.Held());
    EXPECT_TRUE(secondWriter.Held());
}

TEST(ReadWriteLock, TryLocksNeverWaitNorCount)
{
    CReadWriteLock lock;
    lock.SetPreferenceMode(CReadWriteLock::kPreferWriters);
    ASSERT_TRUE(lock.TryLockRead(nullptr));
    EXPECT_FALSE(lock.TryLockWrite(nullptr));
    EXPECT_TRUE(lock.TryLockRead(nullptr)) << "a refused try is no waiting writer";
    lock.UnlockRead(nullptr);
    lock.UnlockRead(nullptr);
    ASSERT_TRUE(lock.TryLockWrite(nullptr));
    EXPECT_FALSE(lock.TryLockRead(nullptr));
    EXPECT_FALSE(lock.TryLockWrite(nullptr));
    lock.UnlockWrite(nullptr);
}

TEST(ReadWriteLock, GuardsHoldOnlyWhatTheyWereGranted)
{
    {
        CSingleReadLock none(nullptr, false, nullptr);
        CSingleWriteLock alsoNone(nullptr, true, nullptr);
        EXPECT_FALSE(none.IsHeld());
        EXPECT_FALSE(alsoNone.IsHeld());
    }
    CReadWriteLock lock;
    {
        CSingleReadLock reading(&lock, false, nullptr);
        EXPECT_TRUE(reading.IsHeld());
        {
            CSingleWriteLock refused(&lock, true, nullptr);
            EXPECT_FALSE(refused.IsHeld());
        } // a refused guard does not unlock
        EXPECT_FALSE(lock.TryLockWrite(nullptr)) << "the reader still holds the lock";
    }
    CSingleWriteLock writing(&lock, true, nullptr);
    EXPECT_TRUE(writing.IsHeld());
}

TEST(ReadWriteLock, ManyReadersAndWritersNeverOverlapAWriter)
{
    for (DWORD mode : {CReadWriteLock::kAlternate, CReadWriteLock::kPreferReaders, CReadWriteLock::kPreferWriters})
    {
        CReadWriteLock lock;
        lock.SetPreferenceMode(mode);
        std::atomic<int> readers{0}, writers{0}, overlaps{0}, writes{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, write = t % 4 == 0] {
                for (int i = 0; i < 200; ++i)
                {
                    if (write)
                    {
                        CSingleWriteLock guard(&lock, false, nullptr);
                        if (++writers != 1 || readers != 0)
                            ++overlaps;
                        ++writes;
                        --writers;
                    }
                    else
                    {
                        CSingleReadLock guard(&lock, false, nullptr);
                        ++readers;
                        if (writers != 0)
                            ++overlaps;
                        --readers;
                    }
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(overlaps.load(), 0) << "mode " << mode;
        EXPECT_EQ(writes.load(), 400) << "mode " << mode;
    }
}

TEST(Condition, NotifyReleasesAtMostTheWaitingThreads)
{
    CCondition condition;
    EXPECT_EQ(condition.NotifyAll(), S_OK) << "no waiter: nothing to hand over";

    KvCommon::Synchronize::CriticalSection lock;
    std::atomic<int> woken{0};
    int waiting = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            lock.Lock();
            ++waiting;
            EXPECT_EQ(condition.Wait(&lock, INFINITE), S_OK);
            ++woken;
            lock.Unlock();
        });
    // A waiter counts itself under the lock and gives the lock up only inside Wait, so once
    // this thread holds the lock with both counted, both are waiting: no sleep to guess it.
    for (;;)
    {
        lock.Lock();
        if (waiting == 2)
            break;
        lock.Unlock();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(condition.Notify(5), S_OK) << "more than are waiting";
    lock.Unlock();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(Condition, FiniteWaitEndsWithItsTimeOut)
{
    CCondition condition;
    KvCommon::Synchronize::CriticalSection lock;
    lock.Lock();
    EXPECT_EQ(condition.Wait(&lock, 20), HRESULT_FROM_WIN32(WAIT_TIMEOUT));
    lock.Unlock();
    EXPECT_EQ(condition.NotifyAll(), S_OK) << "the timed-out thread no longer waits";
}
} // namespace
