#include "files_test_support.h"
#include "table_rows.h"

#include <shlobj.h>

namespace
{
using files_test::FolderTest;

class FilesDirs : public FolderTest
{
};

TEST_F(FilesDirs, GetFileAttributes)
{
    Put("f.txt", "x");
    std::filesystem::create_directory(Host("Dir"));
    struct Case
    {
        std::u16string name;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {u"F.TXT", FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"nodir\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"f.txt\\below", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(Path(c.name).c_str()), c.attributes) << winsim::text::ToUtf8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << winsim::text::ToUtf8(c.name);
    }
}

TEST_F(FilesDirs, CreateAndRemoveDirectory)
{
    EXPECT_TRUE(CreateDirectoryW(Path(u"New").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Host("New")));
    EXPECT_FALSE(CreateDirectoryW(Path(u"NEW").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(Path(u"a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    Put("New/f.txt", "");
    EXPECT_FALSE(RemoveDirectoryW(Path(u"new").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryW(Path(u"new\\f.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(Path(u"new\\F.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(Path(u"new").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Host("New")));
}

TEST_F(FilesDirs, ShellCreatesEveryMissingParent)
{
    Put("file", "");
    struct Case
    {
        std::u16string path;
        int result;
    } cases[] = {
        {Path(u"a\\B\\c"), ERROR_SUCCESS},
        {Path(u"A\\b"), ERROR_ALREADY_EXISTS},
        {Path(u"a/b/C/d"), ERROR_SUCCESS},
        {Path(u"file"), ERROR_FILE_EXISTS},
        {Path(u"file\\sub"), ERROR_PATH_NOT_FOUND},
        {u"relative\\dir", ERROR_BAD_PATHNAME},
        {Path(std::u16string(250, u'x')), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path.c_str(), nullptr), c.result) << winsim::text::ToUtf8(c.path);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.result));
    }
    EXPECT_TRUE(std::filesystem::is_directory(Host("a/B/c")));
    EXPECT_TRUE(std::filesystem::is_directory(Host("a/B/c/d"))); // "b" and "C" matched without case
}
} // namespace
