// The ini-file store and the one-call ini helper: location, queries and buffer growth, stores,
// deletes, closing.
#include "KvComn_IniFile.h"

#include "storage_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

namespace
{
using KvCommon::Storage::IniFile;
using KvCommon::Storage::Key;
using storage_test::CodeOf;

// A folder C:\<test name> and an ini store opened on App.ini there, section Main.
class StorageIniFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = storage_test::TestFolder();
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_file = m_folder + u"\\App.ini";
        Key key(m_folder.c_str(), u"App.ini");
        ASSERT_TRUE(m_ini.Open(key, u"Main"));
    }
    std::u16string Raw(const char16_t* section, const char16_t* name)
    {
        WCHAR buffer[1024];
        DWORD n = GetPrivateProfileStringW(section, name, u"<none>", buffer, 1024, m_file.c_str());
        return std::u16string(buffer, n);
    }

    std::u16string m_folder;
    std::u16string m_file;
    IniFile m_ini;
};

TEST(StorageIniLocation, PathFromTheKeyAndSectionFromTheSubPath)
{
    struct Case
    {
        const char16_t* folder;
        const char16_t* file;
        std::u16string path;
    } cases[] = {
        {u"D:\\Cfg", u"app.ini", u"D:\\Cfg\\app.ini"},
        {u"D:\\Cfg\\", u"app.ini", u"D:\\Cfg\\app.ini"},
        {nullptr, u"app.ini", u"app.ini"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        IniFile ini;
        EXPECT_TRUE(ini.Open(Key(c.folder, c.file), u"Main"));
        EXPECT_EQ(ini.GetFilePath(), c.path);
        EXPECT_EQ(ini.GetSection(), u"Main");
    }
    IniFile ini;
    EXPECT_EQ(CodeOf([&] { ini.Open(Key(u"D:\\Cfg", u"app.ini"), nullptr); }), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(CodeOf([&] { ini.Create(Key(static_cast<LPCWSTR>(nullptr), nullptr), u"Main"); }), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(CodeOf([&] { ini.SetLocation(u"x.ini", u""); }), ERROR_BAD_ARGUMENTS);
    EXPECT_TRUE(ini.GetFilePath().empty());
}

TEST_F(StorageIniFile, RoundTripsAndDefaults)
{
    EXPECT_TRUE(m_ini.StoreValue(u"Text", std::u16string(u"hello")));
    EXPECT_TRUE(m_ini.StoreValue(u"Number", DWORD(42)));
    EXPECT_EQ(Raw(u"Main", u"Number"), u"42");
    EXPECT_EQ(m_ini.QueryValue(u"text", std::u16string(u"d")), u"hello");
    EXPECT_EQ(m_ini.QueryValue(u"NUMBER", DWORD(7)), 42u);
    EXPECT_EQ(m_ini.QueryValue(u"missing", std::u16string(u"d")), u"d");
    EXPECT_EQ(m_ini.QueryValue(u"missing", DWORD(7)), 7u);
    EXPECT_TRUE(m_ini.StoreValue(u"Number", DWORD(4000000000u)));
    EXPECT_EQ(m_ini.QueryValue(u"Number", DWORD(7)), 4000000000u);

    // The forms with an error output read the file too.
    DWORD error = 0xDEAD;
    EXPECT_EQ(m_ini.QueryValue(u"Text", std::u16string(u"d"), &error), u"hello");
    EXPECT_EQ(m_ini.QueryValue(u"Number", DWORD(7), &error), 4000000000u);
    EXPECT_EQ(error, 0xDEADu);
    EXPECT_EQ(m_ini.QueryValue(u"", DWORD(7), &error), 7u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

TEST_F(StorageIniFile, LongEntriesGrowTheBuffer)
{
    for (size_t length : {254u, 255u, 256u, 511u, 600u})
    {
        std::u16string value(length, u'v');
        ASSERT_TRUE(m_ini.StoreValue(u"Long", value));
        EXPECT_EQ(m_ini.QueryValue(u"Long", std::u16string()), value) << length;
    }
}

TEST_F(StorageIniFile, DeletesAndTheirArguments)
{
    m_ini.StoreValue(u"a", std::u16string(u"1"));
    m_ini.StoreValue(u"b", std::u16string(u"2"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", u"c", u"3", m_file.c_str()));

    EXPECT_TRUE(m_ini.DeleteValue(u"A"));
    EXPECT_EQ(Raw(u"Main", u"a"), u"<none>");
    EXPECT_EQ(Raw(u"Main", u"b"), u"2");
    EXPECT_EQ(CodeOf([&] { m_ini.DeleteValue(std::u16string()); }), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(CodeOf([&] { m_ini.DeleteValue(static_cast<LPCWSTR>(nullptr)); }), ERROR_BAD_ARGUMENTS);

    EXPECT_TRUE(m_ini.DeleteKey());
    EXPECT_EQ(Raw(u"Main", u"b"), u"<none>");
    EXPECT_EQ(Raw(u"Other", u"c"), u"3");
}

TEST_F(StorageIniFile, WriteFailuresCarryTheWindowsError)
{
    IniFile ini;
    ini.SetLocation(m_folder + u"\\NoFolder\\x.ini", u"Main");
    EXPECT_EQ(CodeOf([&] { ini.StoreValue(u"k", std::u16string(u"v")); }), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CodeOf([&] { ini.StoreValue(u"", std::u16string(u"v")); }), ERROR_BAD_ARGUMENTS);
}

TEST_F(StorageIniFile, FlushAndClose)
{
    m_ini.StoreValue(u"k", std::u16string(u"v"));
    EXPECT_TRUE(m_ini.Flush()); // Windows answers the flush request with FALSE: no failure
    EXPECT_TRUE(m_ini.Close(true));
    EXPECT_TRUE(m_ini.GetFilePath().empty());
    EXPECT_TRUE(m_ini.GetSection().empty());
    EXPECT_EQ(CodeOf([&] { m_ini.Close(true); }), ERROR_BAD_ARGUMENTS);
    EXPECT_TRUE(m_ini.Close(false));
    EXPECT_EQ(CodeOf([&] { m_ini.QueryValue(u"k", std::u16string()); }), ERROR_BAD_ARGUMENTS);

    // What the ini store does not hold keeps the abstract store's answers.
    KvCommon::ByteArray bytes;
    std::vector<std::u16string> names;
    EXPECT_FALSE(m_ini.QueryValue(u"k", bytes));
    EXPECT_FALSE(m_ini.StoreValue(u"k", ULONGLONG(1)));
    EXPECT_FALSE(m_ini.EnumValues(names));
    EXPECT_FALSE(m_ini.OpenForEnum(Key(m_folder.c_str(), u"App.ini"), u"Main"));
}

TEST_F(StorageIniFile, OneCallStoreNeverThrows)
{
    namespace Ini = KvCommon::Storage::Ini;
    DWORD error = 0xDEAD;
    DWORD number = 7;
    EXPECT_TRUE(Ini::StoreValue(m_file, u"Sec", u"Text", u"t", &error));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(Ini::StoreValue(m_file, u"Sec", u"Number", &number, &error));
    EXPECT_EQ(Raw(u"Sec", u"Number"), u"7");

    struct Case
    {
        std::u16string file, section, name;
        const DWORD* number;
        DWORD error;
    } cases[] = {
        {m_file, u"", u"k", &number, ERROR_BAD_ARGUMENTS},
        {u"", u"Sec", u"k", &number, ERROR_BAD_ARGUMENTS},
        {m_file, u"Sec", u"", &number, ERROR_BAD_ARGUMENTS},
        {m_file, u"Sec", u"k", nullptr, ERROR_BAD_ARGUMENTS},
        {m_folder + u"\\NoFolder\\x.ini", u"Sec", u"k", &number, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        error = 0;
        EXPECT_FALSE(Ini::StoreValue(c.file, c.section, c.name, c.number, &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(Ini::StoreValue(m_file, u"", u"k", u"v"));
}
} // namespace
