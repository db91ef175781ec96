// The directory listing: searches, their ends and errors, the stack of open searches.
#include "KvComn_Directory.h"

#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
using KvCommon::Storage::Directory;
using storage_test::CodeOf;

void Touch(const std::u16string& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

class StorageDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = storage_test::TestFolder();
        ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((m_folder + u"\\Sub").c_str(), nullptr));
        Touch(m_folder + u"\\a.txt");
        Touch(m_folder + u"\\Sub\\b.txt");
    }
    std::u16string m_folder;
};

TEST_F(StorageDirectory, FirstNextClose)
{
    Directory directory(m_folder);
    Directory::const_iterator it(directory);
    WIN32_FIND_DATAW data;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::set<std::u16string> names;
    ASSERT_TRUE(it.First(&data, &handle, m_folder + u"\\*"));
    do
        names.insert(data.cFileName);
    while (it.Next(&data, &handle));
    EXPECT_EQ(names, (std::set<std::u16string>{u".", u"..", u"a.txt", u"Sub"}));
    EXPECT_FALSE(it.Next(&data, &handle)); // still at the end

    EXPECT_EQ(CodeOf([&] { it.First(&data, &handle, m_folder + u"\\*"); }), ERROR_ALREADY_EXISTS);
    DWORD error = 0xDEAD;
    EXPECT_TRUE(it.Close(&handle, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CodeOf([&] { it.Close(&handle, &error); }), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(CodeOf([&] { it.Next(&data, &handle); }), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(CodeOf([&] { it.First(&data, &handle, u""); }), ERROR_BAD_ARGUMENTS);
}

TEST_F(StorageDirectory, SearchesThatFindNothingAreNoErrors)
{
    Directory directory(m_folder);
    Directory::const_iterator it(directory);
    WIN32_FIND_DATAW data;
    for (std::u16string pattern : {m_folder + u"\\none\\*", m_folder + u"\\*.none", m_folder + u"\\a.txt\\*"})
    {
        HANDLE handle = INVALID_HANDLE_VALUE;
        bool found = true;
        EXPECT_EQ(CodeOf([&] { found = it.First(&data, &handle, pattern); }), 0u);
        EXPECT_FALSE(found);
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    EXPECT_EQ(CodeOf([&] { it.First(&data, &handle, m_folder + u"\\a|b"); }), ERROR_INVALID_NAME);
}

TEST_F(StorageDirectory, StackOfSearchesDescendsAndIsClosedAtTheEnd)
{
    Directory directory(m_folder + u"\\");
    auto it = std::make_unique<Directory::const_iterator>(directory);
    ASSERT_TRUE(it->Enter(u"", u"*.txt"));
    EXPECT_EQ(std::u16string(it->Current()->cFileName), u"a.txt");
    ASSERT_TRUE(it->Enter(u"sub", u"*"));
    EXPECT_EQ(it->Depth(), 2u);
    std::set<std::u16string> below;
    do
        below.insert(it->Current()->cFileName);
    while (it->Step());
    EXPECT_EQ(below, (std::set<std::u16string>{u".", u"..", u"b.txt"}));
    EXPECT_TRUE(it->Leave());
    EXPECT_EQ(std::u16string(it->Current()->cFileName), u"a.txt");
    EXPECT_FALSE(it->Step());
    EXPECT_FALSE(it->Enter(u"none"));
    EXPECT_EQ(it->Depth(), 1u);
    it.reset(); // closes the search still open
}
} // namespace
