#include "files_test_support.h"

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

class FilesIo : public FolderTest
{
protected:
    DWORD Write(HANDLE h, std::string_view text)
    {
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        return written;
    }
    std::string Read(HANDLE h, DWORD size)
    {
        std::string buffer(size, '\0');
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(h, buffer.data(), size, &read, nullptr));
        buffer.resize(read);
        return buffer;
    }
};

TEST_F(FilesIo, ReadWriteSeekAndSize)
{
    Handle h(Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(Opened(h));
    EXPECT_EQ(Write(h.Get(), "hello world"), 11u);
    EXPECT_EQ(SetFilePointer(h.Get(), 0, nullptr, FILE_CURRENT), 11u);
    EXPECT_EQ(Read(h.Get(), 4), ""); // at the end: success, nothing read

    EXPECT_EQ(SetFilePointer(h.Get(), 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(Read(h.Get(), 100), "world");
    EXPECT_EQ(SetFilePointer(h.Get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(Write(h.Get(), "W"), 1u);

    EXPECT_EQ(SetFilePointer(h.Get(), -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h.Get(), 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetFilePointer(h.Get(), 0, nullptr, FILE_CURRENT), 7u); // failed moves left it

    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h.Get(), 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    LONG back = 0;
    EXPECT_EQ(SetFilePointer(h.Get(), 5, &back, FILE_BEGIN), 5u);
    EXPECT_TRUE(SetEndOfFile(h.Get()));

    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(h.Get(), &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size = {};
    EXPECT_TRUE(GetFileSizeEx(h.Get(), &size));
    EXPECT_EQ(size.QuadPart, 5);
    h.Reset();
    EXPECT_EQ(Content("f.bin"), "hello");
}

TEST_F(FilesIo, AccessOfTheHandleDecides)
{
    Put("f.txt", "abc");
    Handle reader(Open(u"f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader.Get()));

    Handle writer(Open(u"f.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_FALSE(WriteFile(writer.Get(), nullptr, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    writer.Reset();

    Handle appender(Open(u"f.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    char c;
    EXPECT_FALSE(ReadFile(appender.Get(), &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Write(appender.Get(), "de"), 2u);
    EXPECT_EQ(Write(appender.Get(), "f"), 1u);
    EXPECT_EQ(Content("f.txt"), "abcdef");
}

TEST_F(FilesIo, OverlappedOffsetsOnASynchronousHandle)
{
    Put("f.txt", "0123456789");
    Handle h(Open(u"f.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    OVERLAPPED ov = {};
    ov.Offset = 4;
    char buffer[3];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h.Get(), buffer, 3, &n, &ov));
    EXPECT_EQ(std::string(buffer, n), "456");
    EXPECT_EQ(ov.InternalHigh, 3u);
    EXPECT_EQ(SetFilePointer(h.Get(), 0, nullptr, FILE_CURRENT), 7u);

    // At or past the end an offset read reports the end; the file pointer's read does not.
    for (DWORD offset : {10u, 20u})
    {
        OVERLAPPED past = {};
        past.Offset = offset;
        n = 1;
        EXPECT_FALSE(ReadFile(h.Get(), buffer, 3, &n, &past)) << offset;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF)) << offset;
        EXPECT_EQ(n, 0u) << offset;
    }
    SetFilePointer(h.Get(), 0, nullptr, FILE_END);
    EXPECT_TRUE(ReadFile(h.Get(), buffer, 3, &n, nullptr));
    EXPECT_EQ(n, 0u);

    OVERLAPPED end = {};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    ASSERT_TRUE(WriteFile(h.Get(), "!", 1, &n, &end));
    EXPECT_EQ(Content("f.txt"), "0123456789!");
}
} // namespace
