// The file class: open, read, write, seek, size, locks, and its answers on a closed file.
#include "KvComn_FileBase.h"

#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using KvCommon::AccessControl::SecurityAttributes;
using KvCommon::Storage::FileBase;

class StorageFileBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = storage_test::TestFolder();
        ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
        m_file.SetPath(m_folder + u"\\data.bin");
    }
    bool Open(DWORD disposition, DWORD* error, DWORD access = GENERIC_READ | GENERIC_WRITE)
    {
        const DWORD share = FILE_SHARE_READ, flags = FILE_ATTRIBUTE_NORMAL;
        return m_file.Open(SecurityAttributes(KvCommon::AccessControl::ObjectType::Default, false), &access, &share, &disposition, &flags, error);
    }
    std::u16string m_folder;
    FileBase m_file;
};

TEST_F(StorageFileBase, WriteSeekReadAndSize)
{
    DWORD error = 0xDEAD;
    ASSERT_TRUE(Open(CREATE_NEW, &error));
    EXPECT_EQ(error, 0u);
    const char text[] = "0123456789";
    DWORD size = 10;
    EXPECT_TRUE(m_file.Write(text, &size, &error));

    LONG distance = 2;
    DWORD method = FILE_BEGIN, position = 0;
    EXPECT_TRUE(m_file.Seek(&distance, &method, &position, &error));
    EXPECT_EQ(position, 2u);
    char buffer[16];
    DWORD want = 4, got = 0;
    EXPECT_TRUE(m_file.Read(buffer, &want, &got, &error));
    EXPECT_EQ(std::string(buffer, got), "2345");

    // A short read reports what it read; at the end nothing is left.
    want = 8;
    EXPECT_FALSE(m_file.Read(buffer, &want, &got, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(std::string(buffer, got), "6789");
    EXPECT_EQ(std::string(buffer + got, 4), std::string(4, '\0'));
    EXPECT_FALSE(m_file.Read(buffer, &want, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_HANDLE_EOF));

    ULONGLONG size64 = 9;
    DWORD size32 = 9;
    EXPECT_TRUE(m_file.GetSizeEx(&size64, &error));
    EXPECT_TRUE(m_file.GetSize(&size32, &error));
    EXPECT_EQ(size64, 10u);
    EXPECT_EQ(size32, 10u);

    distance = 3;
    EXPECT_TRUE(m_file.Seek(&distance, &method, nullptr, &error));
    EXPECT_TRUE(m_file.SetEndOfFile(&error));
    EXPECT_TRUE(m_file.GetSize(&size32, &error));
    EXPECT_EQ(size32, 3u);

    distance = -1;
    EXPECT_FALSE(m_file.Seek(&distance, &method, &position, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(m_file.Read(buffer, &size, nullptr) == false); // a null error output is fine
}

TEST_F(StorageFileBase, OpenRefusals)
{
    DWORD error = 0;
    EXPECT_FALSE(Open(OPEN_EXISTING, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(m_file.IsOpen());
    ASSERT_TRUE(Open(CREATE_ALWAYS, &error));
    EXPECT_FALSE(Open(OPEN_EXISTING, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OBJECT_ALREADY_EXISTS));
    EXPECT_TRUE(m_file.Close(&error));

    FileBase unnamed;
    const DWORD access = GENERIC_READ, share = 0, disposition = OPEN_EXISTING, flags = 0;
    EXPECT_FALSE(unnamed.Open(SecurityAttributes(KvCommon::AccessControl::ObjectType::Default, false), &access, &share, &disposition, &flags, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

TEST_F(StorageFileBase, LocksOfTheFile)
{
    DWORD error = 0;
    ASSERT_TRUE(Open(CREATE_NEW, &error));
    DWORD offset = 0, length = 5;
    EXPECT_TRUE(m_file.Lock(&offset, &length, &error));
    EXPECT_FALSE(m_file.Lock(&offset, &length, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    length = 4;
    EXPECT_FALSE(m_file.Unlock(&offset, &length, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_LOCKED));
    length = 5;
    EXPECT_TRUE(m_file.Unlock(&offset, &length, &error));
}

TEST_F(StorageFileBase, AClosedFileAnswersFalseAndLeavesTheErrorAlone)
{
    DWORD error = 0xDEAD;
    char buffer[4];
    DWORD size = 4, position = 0, size32 = 0;
    ULONGLONG size64 = 0;
    LONG distance = 0;
    DWORD method = FILE_BEGIN;
    EXPECT_FALSE(m_file.Close(&error));
    EXPECT_FALSE(m_file.Read(buffer, &size, &error));
    EXPECT_FALSE(m_file.Write(buffer, &size, &error));
    EXPECT_FALSE(m_file.Seek(&distance, &method, &position, &error));
    EXPECT_FALSE(m_file.GetSize(&size32, &error));
    EXPECT_FALSE(m_file.GetSizeEx(&size64, &error));
    EXPECT_FALSE(m_file.Lock(&position, &size, &error));
    EXPECT_FALSE(m_file.Unlock(&position, &size, &error));
    EXPECT_FALSE(m_file.SetEndOfFile(&error));
    EXPECT_EQ(error, 0xDEADu);
    EXPECT_EQ(m_file.GetPath(), m_folder + u"\\data.bin");
}
} // namespace
