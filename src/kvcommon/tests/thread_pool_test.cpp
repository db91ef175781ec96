// The pool's stop: the workers are woken once per stop, and a wake that failed is made again
// by the next stop instead of being waited for.
#include "KvComn_ThreadPool.h"
#include "KvComn_ThreadRaise.h"
#include "thread_test_support.h"

#include <gtest/gtest.h>
#include <winsim/unique_handle.h>

#include <atomic>

namespace
{
using KvCommon::AccessControl::SecurityAttributes;
using thread_test::RaisedCode;

enum class WakeFailure
{
    None,
    ReturnsFalse,
    Raises,
};

// A pool whose workers run until a manual-reset event is set; its first wake fails as told.
class EventPool : public KvCommon::Thread::Pool
{
public:
    explicit EventPool(WakeFailure failure) : m_failure(failure) {}
    ~EventPool() override { StopWorkers(); }

    int Wakes() const { return m_wakes; }
    // Ends the workers whatever the wakes did, so that a failing case ends instead of hanging.
    void Release() { ::SetEvent(m_stop.Get()); }

protected:
    bool CreateQueue(const size_t&, const size_t&) override
    {
        m_stop.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return true;
    }
    bool CloseQueue() override
    {
        m_stop.Reset(nullptr);
        return true;
    }
    bool WorkerStep() override { return ::WaitForSingleObject(m_stop.Get(), 5) == WAIT_TIMEOUT; }
    bool WakeAll() override
    {
        if (m_wakes++ == 0 && m_failure == WakeFailure::ReturnsFalse)
            return false;
        if (m_wakes == 1 && m_failure == WakeFailure::Raises)
            KVCOMN_THREAD_RAISE(ERROR_NOT_ENOUGH_MEMORY);
        ::SetEvent(m_stop.Get());
        return true;
    }

private:
    WakeFailure m_failure;
    std::atomic<int> m_wakes{0};
    winsim::UniqueHandle m_stop;
};

TEST(ThreadPool, AWakeThatFailedIsMadeAgainByTheNextStop)
{
    const struct
    {
        const char* name;
        WakeFailure failure;
        DWORD firstStop; // raised by the first stop
        int wakes;       // WakeAll calls of both stops
    } cases[] = {
        {"the wake works", WakeFailure::None, 0, 1},
        {"the wake answers false", WakeFailure::ReturnsFalse, WAIT_TIMEOUT, 2},
        {"the wake raises", WakeFailure::Raises, ERROR_NOT_ENOUGH_MEMORY, 2},
    };
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventPool pool(c.failure);
        ASSERT_EQ(RaisedCode([&] { pool.Initialize(2, 0, attributes, THREAD_PRIORITY_NORMAL); }), 0u);
        EXPECT_EQ(RaisedCode([&] { pool.Uninitialize(50, false); }), c.firstStop);
        if (c.firstStop)
        {
            EXPECT_TRUE(pool.IsInitialized());
            EXPECT_EQ(RaisedCode([&] { pool.Uninitialize(5000, false); }), 0u) << "the second stop wakes them";
        }
        EXPECT_FALSE(pool.IsInitialized());
        EXPECT_EQ(pool.Wakes(), c.wakes);
        if (pool.IsInitialized())
            pool.Release();
    }
}

// What a failure raised by the library names as its place: the source file by its own name,
// never a path of the machine that built it.
TEST(ThreadPool, ARaisedFailureNamesItsSourceFileOnly)
{
    SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
    EventPool pool(WakeFailure::None);
    pool.Initialize(1, 0, attributes, THREAD_PRIORITY_NORMAL);
    try
    {
        pool.Initialize(1, 0, attributes, THREAD_PRIORITY_NORMAL);
        ADD_FAILURE() << "a second start is refused";
    }
    catch (KvCommon::Thread::Exception* e)
    {
        EXPECT_EQ(e->GetCode(), DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(e->GetFile(), u"\\KvComn_ThreadPool.cpp");
        delete e;
    }
    pool.Uninitialize(INFINITE, false);
}
} // namespace
