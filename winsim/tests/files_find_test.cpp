#include "files_test_support.h"

#include <vector>

namespace
{
using files_test::FolderTest;

class FilesFind : public FolderTest
{
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Put("Alpha.txt", "12345");
        Put("beta.TXT", "");
        Put("gamma.log", "");
        Put("README", "");
        std::filesystem::create_directory(Host("Sub"));
    }

    // The names a search returns, in order; or the error of FindFirstFileW.
    std::vector<std::string> Find(std::u16string pattern, DWORD* error = nullptr)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
        {
            if (error)
                *error = GetLastError();
            return names;
        }
        do
            names.push_back(winsim::text::ToUtf8(data.cFileName));
        while (FindNextFileW(h, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(FilesFind, WildcardsMatchWithoutCase)
{
    struct Case
    {
        std::u16string pattern;
        Names names;
    } cases[] = {
        {u"*", {".", "..", "Alpha.txt", "beta.TXT", "gamma.log", "README", "Sub"}},
        {u"*.*", {".", "..", "Alpha.txt", "beta.TXT", "gamma.log", "README", "Sub"}},
        {u"*.txt", {"Alpha.txt", "beta.TXT"}},
        {u"B*", {"beta.TXT"}},
        {u"?AMMA.*", {"gamma.log"}},
        {u"readme.*", {"README"}},
        {u"sub", {"Sub"}},
        {u"*a*", {"Alpha.txt", "beta.TXT", "gamma.log", "README"}},
        {u"nul", {"nul"}},
        {u"CON", {"CON"}},
        {u"com1", {"com1"}},
        {u"nodir\\Aux", {"Aux"}},
        {u"nu*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(Path(c.pattern)), c.names) << winsim::text::ToUtf8(c.pattern);
}

TEST_F(FilesFind, Errors)
{
    struct Case
    {
        std::u16string pattern;
        DWORD error;
    } cases[] = {
        {Path(u"*.none"), ERROR_FILE_NOT_FOUND},
        {Path(u"nodir\\*"), ERROR_PATH_NOT_FOUND},
        {Path(u"Alpha.txt\\*"), ERROR_DIRECTORY},
        {Path(u"Sub\\"), ERROR_FILE_NOT_FOUND},
        {Path(u"missing\\"), ERROR_PATH_NOT_FOUND},
        {Path(u"a|b*"), ERROR_INVALID_NAME},
    };
    for (const auto& c : cases)
    {
        DWORD error = 0;
        EXPECT_TRUE(Find(c.pattern, &error).empty()) << winsim::text::ToUtf8(c.pattern);
        EXPECT_EQ(error, c.error) << winsim::text::ToUtf8(c.pattern);
    }
    WIN32_FIND_DATAW data;
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(FilesFind, FindDataAndTheDriveRoot)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Path(u"alpha.TXT").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"Alpha.txt");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);

    h = FindFirstFileW(u"C:\\nul", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "a device is found as it is opened";
    EXPECT_EQ(std::u16string(data.cFileName), u"nul");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    EXPECT_FALSE(FindNextFileW(h, &data));
    FindClose(h);

    Names root = Find(u"C:\\*");
    EXPECT_EQ(std::count(root.begin(), root.end(), winsim::text::ToUtf8(m_name)), 1);
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
}
} // namespace
