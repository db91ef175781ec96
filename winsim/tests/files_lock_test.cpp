#include "files_test_support.h"

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

class FilesLock : public FolderTest
{
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Put("f.bin", std::string(100, 'x'));
        constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        m_a = CreateFileW(Path(u"f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0,
                          nullptr);
        m_b = CreateFileW(Path(u"f.bin").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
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
        EXPECT_FALSE(UnlockFile(m_a, offset, 0, length, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    }
    EXPECT_FALSE(UnlockFile(m_b, 10, 0, 10, 0)); // not this handle's lock
    EXPECT_EQ(ReadAt(m_b, 10, 10), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(UnlockFile(m_a, 10, 0, 10, 0));
    EXPECT_EQ(ReadAt(m_b, 10, 10), 0u);
    EXPECT_FALSE(UnlockFile(m_a, 10, 0, 10, 0));
}

TEST_F(FilesLock, LocksOfNoBytesAndAtTheLastOffset)
{
    ASSERT_TRUE(LockFile(m_a, 40, 0, 0, 0));                   // no bytes at 40
    ASSERT_TRUE(LockFile(m_a, 0xFFFFFFF0, 0xFFFFFFFF, 16, 0)); // up to the last offset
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
        {"a lock running past the last offset", 0xFFFFFFF8, 0xFFFFFFFF, 0x100, ERROR_LOCK_VIOLATION},
        {"just before the held lock", 0xFFFFFFE0, 0xFFFFFFFF, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LockFile(m_a, c.offsetLow, c.offsetHigh, c.length, 0) ? 0u : GetLastError(), c.error) << c.name;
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
} // namespace
