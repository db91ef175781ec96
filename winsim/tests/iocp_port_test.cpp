#include <ioapiset.h>
#include <errhandlingapi.h>
#include <handleapi.h>
#include <synchapi.h>

#include "winsim/unique_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace
{
// A port owned for one test.
struct Port
{
    winsim::UniqueHandle owner{CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)};
    HANDLE handle = owner.Get();
};

struct Taken
{
    BOOL ok;
    DWORD error;
    DWORD bytes;
    ULONG_PTR key;
    LPOVERLAPPED overlapped;
};

Taken Take(HANDLE port, DWORD timeout)
{
    Taken t{};
    t.bytes = 0xDEAD;
    t.overlapped = reinterpret_cast<LPOVERLAPPED>(1);
    SetLastError(0);
    t.ok = GetQueuedCompletionStatus(port, &t.bytes, &t.key, &t.overlapped, timeout);
    t.error = GetLastError();
    return t;
}

TEST(IocpPort, PacketsComeOutInPostingOrderWithTheirFields)
{
    Port port;
    ASSERT_NE(port.handle, nullptr);
    OVERLAPPED ov{};
    const struct
    {
        DWORD bytes;
        ULONG_PTR key;
        LPOVERLAPPED overlapped;
    } packets[] = {{0, 0, nullptr}, {7, 0x1234, &ov}, {0xFFFFFFFF, ~ULONG_PTR(0), nullptr}};
    for (const auto& p : packets)
        ASSERT_TRUE(PostQueuedCompletionStatus(port.handle, p.bytes, p.key, p.overlapped));
    for (const auto& p : packets)
    {
        Taken t = Take(port.handle, 0);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.bytes, p.bytes);
        EXPECT_EQ(t.key, p.key);
        EXPECT_EQ(t.overlapped, p.overlapped);
    }
}

TEST(IocpPort, EmptyPortTimesOut)
{
    Port port;
    for (DWORD timeout : {0u, 30u})
    {
        SCOPED_TRACE(timeout);
        Taken t = Take(port.handle, timeout);
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.error, DWORD(WAIT_TIMEOUT));
        EXPECT_EQ(t.overlapped, nullptr);
        EXPECT_EQ(t.bytes, 0xDEADu) << "no output but the overlapped pointer";
    }
}

TEST(IocpPort, ClosingThePortWakesItsWaiters)
{
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 2);
    ASSERT_NE(port, nullptr);
    std::vector<std::future<Taken>> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.push_back(std::async(std::launch::async, [port] { return Take(port, INFINITE); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(CloseHandle(port));
    for (auto& w : waiters)
    {
        Taken t = w.get();
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.error, DWORD(ERROR_ABANDONED_WAIT_0));
        EXPECT_EQ(t.overlapped, nullptr);
    }
    Taken after = Take(port, 0);
    EXPECT_EQ(after.error, DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(PostQueuedCompletionStatus(port, 0, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(IocpPort, RefusesWhatItDoesNotSupport)
{
    int notAHandle = 0;
    Port other;
    const struct
    {
        const char* name;
        HANDLE file;
        HANDLE existing;
    } cases[] = {
        {"a file handle", reinterpret_cast<HANDLE>(&notAHandle), nullptr},
        {"an existing port", INVALID_HANDLE_VALUE, other.handle},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(CreateIoCompletionPort(c.file, c.existing, 0, 1), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.name;
    }
    EXPECT_FALSE(PostQueuedCompletionStatus(nullptr, 0, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(IocpPort, EveryPacketIsTakenOnceAcrossThreads)
{
    Port port;
    constexpr int kPosters = 4, kTakers = 4, kEach = 500;
    std::atomic<int> taken{0};
    std::vector<std::future<std::vector<ULONG_PTR>>> takers;
    for (int i = 0; i < kTakers; ++i)
        takers.push_back(std::async(std::launch::async, [&] {
            std::vector<ULONG_PTR> keys;
            for (;;)
            {
                Taken t = Take(port.handle, INFINITE);
                if (!t.ok || t.key == 0)
                    return keys; // key 0 ends a taker
                keys.push_back(t.key);
                ++taken;
            }
        }));
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (int i = 1; i <= kEach; ++i)
                PostQueuedCompletionStatus(port.handle, 0, ULONG_PTR(p * kEach + i), nullptr);
        });
    for (auto& t : posters)
        t.join();
    for (int i = 0; i < kTakers; ++i)
        PostQueuedCompletionStatus(port.handle, 0, 0, nullptr);
    std::set<ULONG_PTR> all;
    for (auto& t : takers)
        for (ULONG_PTR k : t.get())
            EXPECT_TRUE(all.insert(k).second) << "key " << k << " taken twice";
    EXPECT_EQ(all.size(), size_t(kPosters * kEach));
    EXPECT_EQ(taken.load(), kPosters * kEach);
}
} // namespace
