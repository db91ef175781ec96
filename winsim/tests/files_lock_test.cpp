#include "files_test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The locks the tests below hold against others: one of no bytes at 40, one up to the last offset.
bool TakeEdgeLocks(HANDLE h)
{
    return LockFile(h, 40, 0, 0, 0) && LockFile(h, 0xFFFFFFF0, 0xFFFFFFFF, 16, 0);
}

class FilesLock : public FolderTest
{
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Put("f.bin", std::string(100, 'x'));
        m_a = Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, kShare, OPEN_EXISTING);
        m_b = Open(u"f.bin", GENERIC_READ, kShare, OPEN_EXISTING);
        ASSERT_NE(m_a, INVALID_HANDLE_VALUE);
        ASSERT_NE(m_b, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        CloseHandle(m_a);
        CloseHandle(m_b);
        FolderTest::TearDown();
    }
    // Reads `size` bytes at `offset`; the Windows error, or 0.
    DWORD ReadAt(HANDLE h, DWORD offset, DWORD size)
    {
        char buffer[100];
        OVERLAPPED ov = {};
        ov.Offset = offset;
        DWORD n = 0;
        return ReadFile(h, buffer, size, &n, &ov) ? 0 : GetLastError();
    }
    // Starts another process of the machine that opens f.bin, takes the edge locks and holds
    // them until it is killed; its pid, or -1.
    pid_t StartHolder()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        pid_t child = fork();
        if (child == 0)
        {
            HANDLE h = Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, kShare, OPEN_EXISTING);
            char ok = h != INVALID_HANDLE_VALUE && TakeEdgeLocks(h) ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            for (;;)
                pause();
        }
        char ok = 0;
        const bool holds = child > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
        close(ready[1]);
        if (child > 0 && !holds)
            Crash(child);
        return holds ? child : -1;
    }
    // Ends a holder the way a crash does: it closes none of its handles.
    static void Crash(pid_t child)
    {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    HANDLE m_a = INVALID_HANDLE_VALUE;
    HANDLE m_b = INVALID_HANDLE_VALUE;
};

TEST_F(FilesLock, RangesOfOneHandleExcludeEveryOther)
{
    ASSERT_TRUE(LockFile(m_a, 10, 0, 10, 0)); // bytes 10 to 19
    struct Case
    {
        const char* name;
        bool byA;
        bool lock; // else a read
        DWORD offset, length;
        DWORD error;
    } cases[] = {
        {"owner reads its range", true, false, 10, 10, 0},
        {"other reads inside", false, false, 15, 2, ERROR_LOCK_VIOLATION},
        {"other reads across the start", false, false, 5, 10, ERROR_LOCK_VIOLATION},
        {"other reads before", false, false, 0, 10, 0},
        {"other reads after", false, false, 20, 10, 0},
        {"owner locks an overlap", true, true, 19, 5, ERROR_LOCK_VIOLATION},
        {"other locks an overlap", false, true, 0, 11, ERROR_LOCK_VIOLATION},
        {"other locks next to it", false, true, 20, 5, 0},
        {"lock beyond the end of the file", true, true, 1000, 10, 0},
    };
    for (const auto& c : cases)
    {
        HANDLE h = c.byA ? m_a : m_b;
        DWORD error = c.lock ? (LockFile(h, c.offset, 0, c.length, 0) ? 0 : GetLastError()) : ReadAt(h, c.offset, c.length);
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST_F(FilesLock, UnlockNeedsTheExactRange)
{
    ASSERT_TRUE(LockFile(m_a, 10, 0, 10, 0));
    for (auto [offset, length] : {std::pair<DWORD, DWORD>{10, 5}, {12, 8}, {0, 30}})
    {
        SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
        EXPECT_FALSE(UnlockFile(m_a, offset, 0, length, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    }
    EXPECT_FALSE(UnlockFile(m_b, 10, 0, 10, 0)); // not this handle's lock
    EXPECT_EQ(ReadAt(m_b, 10, 10), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(UnlockFile(m_a, 10, 0, 10, 0));
    EXPECT_EQ(ReadAt(m_b, 10, 10), 0u);
    EXPECT_FALSE(UnlockFile(m_a, 10, 0, 10, 0));
}

// The same answers whether the edge locks are held by the handle itself, by another handle or
// by another process of the machine.
TEST_F(FilesLock, LocksOfNoBytesAndAtTheLastOffset)
{
    struct Case
    {
        const char* name;
        DWORD offsetLow, offsetHigh, length;
        DWORD error;
    } cases[] = {
        {"a lock covering a lock of no bytes", 39, 0, 2, ERROR_LOCK_VIOLATION},
        {"a lock starting at it", 40, 0, 1, ERROR_LOCK_VIOLATION},
        {"a lock ending before it", 38, 0, 2, 0},
        {"another lock of no bytes there", 40, 0, 0, 0},
        {"the last offset inside a held lock", 0xFFFFFFFF, 0xFFFFFFFF, 1, ERROR_LOCK_VIOLATION},
        {"a lock running past the last offset", 0xFFFFFFF8, 0xFFFFFFFF, 0x100, ERROR_INVALID_LOCK_RANGE},
        {"just before the held lock", 0xFFFFFFE0, 0xFFFFFFFF, 16, 0},
    };
    enum class Holder
    {
        Itself,
        OtherHandle,
        OtherProcess
    };
    const std::pair<Holder, const char*> holders[] = {
        {Holder::Itself, "the handle itself"},
        {Holder::OtherHandle, "another handle"},
        {Holder::OtherProcess, "another process"},
    };
    for (const auto& [holder, holderName] : holders)
    {
        Handle tester(Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, kShare, OPEN_EXISTING));
        Handle other;
        pid_t child = -1;
        if (holder == Holder::Itself)
        {
            ASSERT_TRUE(TakeEdgeLocks(tester.Get()));
        }
        if (holder == Holder::OtherHandle)
        {
            other.Reset(Open(u"f.bin", GENERIC_READ, kShare, OPEN_EXISTING));
            ASSERT_TRUE(TakeEdgeLocks(other.Get()));
        }
        if (holder == Holder::OtherProcess)
        {
            ASSERT_GT(child = StartHolder(), 0);
        }
        for (const auto& c : cases)
        {
            EXPECT_EQ(LockFile(tester.Get(), c.offsetLow, c.offsetHigh, c.length, 0) ? 0u : GetLastError(), c.error)
                << holderName << ": " << c.name;
        }
        if (child > 0)
            Crash(child);
    }
}

TEST_F(FilesLock, ARangePastTheLastOffsetLocksNothing)
{
    Handle h(Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, kShare, OPEN_EXISTING));
    EXPECT_FALSE(LockFile(h.Get(), 0, 0x10000000, 0, 0xF0000001));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LOCK_RANGE));
    EXPECT_TRUE(LockFile(h.Get(), ~0u, ~0u, 1, 0)) << "the last byte is free";
}

TEST_F(FilesLock, AnotherHandlesLocksOfNoBytesEndWithUnlockAndClose)
{
    ASSERT_TRUE(TakeEdgeLocks(m_b));
    EXPECT_FALSE(LockFile(m_a, 39, 0, 2, 0));
    EXPECT_TRUE(UnlockFile(m_b, 40, 0, 0, 0));
    EXPECT_TRUE(LockFile(m_a, 39, 0, 2, 0));
    EXPECT_FALSE(LockFile(m_a, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0));
    CloseHandle(m_b);
    m_b = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(LockFile(m_a, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0));
}

TEST_F(FilesLock, ACrashedHoldersLocksAreDropped)
{
    ASSERT_TRUE(LockFile(m_b, 60, 0, 0, 0)); // a live holder's lock beside the crashed one's
    pid_t child = StartHolder();
    ASSERT_GT(child, 0);
    EXPECT_FALSE(LockFile(m_a, 39, 0, 2, 0));
    Crash(child);
    EXPECT_TRUE(LockFile(m_a, 39, 0, 2, 0));
    EXPECT_TRUE(LockFile(m_a, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0));
    EXPECT_FALSE(LockFile(m_a, 59, 0, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
}

TEST_F(FilesLock, ClosingAHandleReleasesItsLocks)
{
    ASSERT_TRUE(LockFile(m_b, 0, 0, 50, 0)); // a read-only handle may lock too
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(m_a, "y", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    CloseHandle(m_b);
    m_b = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(WriteFile(m_a, "y", 1, &n, nullptr));
    EXPECT_TRUE(LockFile(m_a, 0, 0, 50, 0));
}

// An append is refused by another handle's lock of the bytes it would take at the end, and
// by no lock before them; it leaves the file pointer after what it wrote.
TEST_F(FilesLock, AnAppendMeetsOnlyLocksAtTheEnd)
{
    HANDLE appender = Open(u"f.bin", FILE_APPEND_DATA, kShare, OPEN_EXISTING);
    ASSERT_NE(appender, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(LockFile(m_b, 0, 0, 100, 0));
    EXPECT_TRUE(WriteFile(appender, "ab", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(SetFilePointer(appender, 0, nullptr, FILE_CURRENT), 102u);

    ASSERT_TRUE(LockFile(m_b, 103, 0, 1, 0));
    EXPECT_FALSE(WriteFile(appender, "cd", 2, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(WriteFile(appender, "c", 1, &n, nullptr));
    EXPECT_EQ(Content("f.bin"), std::string(100, 'x') + "abc");
    CloseHandle(appender);
}
} // namespace
