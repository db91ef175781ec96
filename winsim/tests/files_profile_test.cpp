#include "files_test_support.h"
#include "small_file_system.h"

#include <vector>

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

class FilesProfile : public FolderTest
{
protected:
    std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt",
                       DWORD size = 256, DWORD* length = nullptr)
    {
        std::vector<WCHAR> buffer(size + 1, u'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, File().c_str());
        if (length)
            *length = n;
        return std::u16string(buffer.data(), n);
    }
    // A list result: the names between the NULs, up to the double NUL.
    std::vector<std::u16string> List(const char16_t* section, DWORD size = 256, DWORD* length = nullptr)
    {
        std::vector<WCHAR> buffer(size, u'#');
        DWORD n = GetPrivateProfileStringW(section, nullptr, u"x", buffer.data(), size, File().c_str());
        if (length)
            *length = n;
        std::vector<std::u16string> names;
        for (const WCHAR* p = buffer.data(); *p; p += names.back().size() + 1)
            names.emplace_back(p);
        return names;
    }
    BOOL Write(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        return WritePrivateProfileStringW(section, key, value, File().c_str());
    }
    std::u16string File() const { return Path(u"App.ini"); }
};

TEST_F(FilesProfile, ReadingRules)
{
    Put("App.ini", "; a comment=not a key\r\n"
                   "orphan=before any section\r\n"
                   "[Main]\r\n"
                   "  Name = Value with spaces  \r\n"
                   "Quoted=\"  padded  \"\r\n"
                   "Single='x'\r\n"
                   "Mixed=\"x'\n"
                   "Empty=\n"
                   "Bare\n"
                   "Eq=a=b\r\n"
                   "[ main ]\r\n"
                   "Name=second section of the name\r\n"
                   "[Other]\r\n"
                   "k=v");
    struct Case
    {
        const char16_t* section;
        const char16_t* key;
        std::u16string value;
    } cases[] = {
        {u"Main", u"name", u"Value with spaces"},
        {u"MAIN", u"QUOTED", u"  padded  "},
        {u"Main", u"Single", u"x"},
        {u"Main", u"Mixed", u"\"x'"},
        {u"Main", u"Empty", u""},
        {u"Main", u"Bare", u""},
        {u"Main", u"Eq", u"a=b"},
        {u"other", u"K", u"v"},
        {u"Main", u"missing", u"dflt"},
        {u"Main", u"; a comment", u"dflt"},
        {u"Nowhere", u"orphan", u"dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.value) << winsim::text::ToUtf8(c.key);
    EXPECT_EQ(Get(u"Main", u"missing", u"trailing  "), u"trailing");
    EXPECT_EQ(Get(u"Main", u"missing", nullptr), u"");

    EXPECT_EQ(List(nullptr), (std::vector<std::u16string>{u"Main", u"Other"}));
    EXPECT_EQ(List(u"main"),
              (std::vector<std::u16string>{u"Name", u"Quoted", u"Single", u"Mixed", u"Empty", u"Eq"}))
        << "a line without '=' is no key of the list";
    EXPECT_TRUE(List(u"Nowhere").empty());
}

TEST_F(FilesProfile, BuffersTooSmall)
{
    Put("App.ini", "[Main]\nLong=abcdef\n[Second]\n");
    DWORD n = 0;
    EXPECT_EQ(Get(u"Main", u"Long", u"", 4, &n), u"abc");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(Get(u"Main", u"Long", u"", 7, &n), u"abcdef");
    EXPECT_EQ(n, 6u);

    // "Main\0Second\0\0" needs 13 characters: cut, two NULs, size - 2.
    EXPECT_EQ(List(nullptr, 9, &n), (std::vector<std::u16string>{u"Main", u"Se"}));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(List(nullptr, 13, &n), (std::vector<std::u16string>{u"Main", u"Second"}));
    EXPECT_EQ(n, 12u);
}

TEST_F(FilesProfile, MissingFileGivesTheDefault)
{
    SetLastError(0);
    EXPECT_EQ(Get(u"Main", u"Name"), u"dflt");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrivateProfileIntW(u"Main", u"Name", -3, File().c_str()), static_cast<UINT>(-3));
}

TEST_F(FilesProfile, Numbers)
{
    Put("App.ini", "[N]\na=42\nb=102abc\nc=-5\nd=\"7\"\ne=x\nf=\n");
    struct Case
    {
        const char16_t* key;
        UINT value;
    } cases[] = {
        {u"a", 42}, {u"b", 102}, {u"c", static_cast<UINT>(-5)}, {u"d", 7}, {u"e", 0}, {u"f", 0}, {u"none", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 9, File().c_str()), c.value) << winsim::text::ToUtf8(c.key);

    // Without a key or a section the list of names is read as the number ("a", "N": 0); an
    // empty list gives the default.
    EXPECT_EQ(GetPrivateProfileIntW(u"n", nullptr, 9, File().c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(nullptr, nullptr, 9, File().c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"none", nullptr, 9, File().c_str()), 9u);
    Put("Empty.ini", "");
    EXPECT_EQ(GetPrivateProfileIntW(nullptr, nullptr, 9, Path(u"Empty.ini").c_str()), 9u);
}

TEST_F(FilesProfile, WritesEditInPlace)
{
    Put("App.ini", "; settings\r\n[Main]\r\nName=old\r\nKeep=1\r\n\r\n[Other]\r\n; note\r\nx=1\r\n");
    EXPECT_TRUE(Write(u"MAIN", u"name", u"new"));   // replaced where it stands, its spelling kept
    EXPECT_TRUE(Write(u"main", u"Added", u"2"));    // appended after the section's last entry
    EXPECT_TRUE(Write(u"Third", u"k", u" v "));     // a new section at the end
    EXPECT_TRUE(Write(u"Main", u"Keep", nullptr));  // one entry deleted
    EXPECT_TRUE(Write(u"other", nullptr, u"any"));  // the whole section deleted
    EXPECT_TRUE(Write(u"Main", u"missing", nullptr));
    EXPECT_TRUE(Write(u"Missing", nullptr, nullptr));
    EXPECT_EQ(Content("App.ini"), "; settings\r\n[Main]\r\nName=new\r\nAdded=2\r\n\r\n[Third]\r\nk= v \r\n");
    EXPECT_EQ(Get(u"third", u"K"), u"v");
}

TEST_F(FilesProfile, CreatesTheFileButNotItsFolder)
{
    EXPECT_TRUE(Write(u"S", u"k", u"v"));
    EXPECT_EQ(Content("App.ini"), "[S]\r\nk=v\r\n");

    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", Path(u"NoDir\\x.ini").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(Host("NoDir")));

    // Deleting from a file that does not exist creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, Path(u"none.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Host("none.ini")));

    // A name without a folder lives in the Windows folder.
    std::filesystem::create_directories(winsim::machine::DriveRoot('C') / "Windows");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"12", u"FilesProfileTest.ini"));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 5, u"C:\\WINDOWS\\filesprofiletest.ini"), 12u);
    std::filesystem::remove(winsim::machine::DriveRoot('C') / "Windows" / "FilesProfileTest.ini");
}

TEST_F(FilesProfile, FlushReturnsFalseAndNullSectionFails)
{
    SetLastError(0xDEAD);
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, File().c_str()));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", File().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(std::filesystem::exists(Host("App.ini")));
}

TEST_F(FilesProfile, EncodingsAreKept)
{
    // New files are UTF-8 without a byte-order mark.
    EXPECT_TRUE(Write(u"S", u"Grüße", u"Ω"));
    EXPECT_EQ(Content("App.ini"), "[S]\r\nGr\xC3\xBC\xC3\x9F" "e=\xCE\xA9\r\n");
    EXPECT_EQ(Get(u"s", u"GRÜSSE", u"-"), u"-"); // ß has no single upper case to match
    EXPECT_EQ(Get(u"s", u"GRÜßE"), u"Ω");

    // A UTF-16LE file stays UTF-16LE.
    std::string utf16("\xFF\xFE", 2);
    for (char c : std::string("[S]\r\nk=v\r\n"))
        utf16 += std::string{c, '\0'};
    Put("App.ini", utf16);
    EXPECT_EQ(Get(u"S", u"k"), u"v");
    EXPECT_TRUE(Write(u"S", u"k", u"w"));
    std::string expected("\xFF\xFE", 2);
    for (char c : std::string("[S]\r\nk=w\r\n"))
        expected += std::string{c, '\0'};
    EXPECT_EQ(Content("App.ini"), expected);
}

TEST_F(FilesProfile, OpenHandlesShareModesApply)
{
    Put("App.ini", "[S]\r\nk=v\r\n");
    Handle exclusive(CreateFileW(File().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Opened(exclusive));
    EXPECT_FALSE(Write(u"S", u"k", u"w"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Get(u"S", u"k"), u"dflt");
    exclusive.Reset();
    EXPECT_TRUE(Write(u"S", u"k", u"w"));
    EXPECT_EQ(Get(u"S", u"k"), u"w");
}
TEST_F(FilesProfile, LinesNotWrittenKeepTheirBytes)
{
    // A file without a byte-order mark in another code page: its bytes that do not decode
    // read as U+FFFD, and a write of another entry leaves them, and every line end, as they were.
    struct Case
    {
        const char* name;
        std::string before;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string after;
    } cases[] = {
        {"another entry replaced", "[S]\r\nOther=caf\xE9\r\nk=v\r\n", u"S", u"k", u"w",
         "[S]\r\nOther=caf\xE9\r\nk=w\r\n"},
        {"line feeds kept", "[S]\nOther=caf\xE9\nk=v\n", u"S", u"k", u"w", "[S]\nOther=caf\xE9\nk=w\r\n"},
        {"last line without an end", "[S]\r\nOther=caf\xE9", u"S", u"k", u"v", "[S]\r\nOther=caf\xE9\r\nk=v\r\n"},
        {"entry deleted", "[S]\r\nk=v\r\nOther=caf\xE9\r\n", u"S", u"k", nullptr, "[S]\r\nOther=caf\xE9\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[S]\r\nOther=caf\xE9\r\n", u"T", u"k", u"\u00E9",
         "\xEF\xBB\xBF[S]\r\nOther=caf\xE9\r\n[T]\r\nk=\xC3\xA9\r\n"},
    };
    for (const auto& c : cases)
    {
        Put("App.ini", c.before);
        EXPECT_EQ(Get(u"S", u"Other"), u"caf\uFFFD") << c.name;
        EXPECT_TRUE(Write(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(Content("App.ini"), c.after) << c.name;
    }
}

TEST_F(FilesProfile, FailedWriteLeavesTheFileAsItWas)
{
    rxtest::SmallFileSystem disk(m_host, "16k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string before = "[S]\r\nOld=value\r\n";
    Put("App.ini", before);
    {
        std::ofstream fill(Host("fill"), std::ios::binary);
        const std::string block(1024, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
        {
        }
    }
    const std::u16string large(6000, u'x');
    EXPECT_FALSE(Write(u"S", u"New", large.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    const std::string after = Content("App.ini");
    EXPECT_TRUE(after == before) << after.size() << " bytes: " << after.substr(0, 40);
    EXPECT_EQ(Get(u"S", u"Old"), u"value");
}
} // namespace
