// The char16_t string functions: secure copies and their error codes, ASCII case folding,
// search.
#include <windows.h>
#include <tchar.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct CopyCase
{
    const char* name;
    const char16_t* source;
    size_t size; // of the destination, at most 8
    size_t count;
    errno_t result;
    std::u16string contents;
};

TEST(CrtString, WcsncpySecureCopy)
{
    const CopyCase cases[] = {
        {"fits", u"abc", 8, _TRUNCATE, 0, u"abc"},
        {"cut with _TRUNCATE", u"abcdefghij", 4, _TRUNCATE, STRUNCATE, u"abc"},
        {"exactly fits with _TRUNCATE", u"abc", 4, _TRUNCATE, 0, u"abc"},
        {"count limits", u"abcdef", 8, 2, 0, u"ab"},
        {"too small without _TRUNCATE", u"abcdef", 4, 6, ERANGE, u""},
        {"null source", nullptr, 8, 3, EINVAL, u""},
        {"count zero empties", u"abc", 8, 0, 0, u""},
    };
    for (const auto& c : cases)
    {
        char16_t dest[8] = u"zzzzzzz";
        EXPECT_EQ(wcsncpy_s(dest, c.size, c.source, c.count), c.result) << c.name;
        EXPECT_EQ(std::u16string(dest), c.contents) << c.name;
    }
    EXPECT_EQ(wcsncpy_s(nullptr, 8, u"a", 1), EINVAL);
    char16_t dest[4] = u"zzz";
    EXPECT_EQ(wcsncpy_s(dest, 0, u"a", 1), EINVAL);
    EXPECT_EQ(std::u16string(dest), u"zzz");
}

TEST(CrtString, CopyAndAppend)
{
    char16_t dest[6] = u"";
    EXPECT_EQ(wcscpy_s(dest, u"ab"), 0);
    EXPECT_EQ(wcscat_s(dest, u"cd"), 0);
    EXPECT_EQ(std::u16string(dest), u"abcd");
    EXPECT_EQ(wcscat_s(dest, u"ef"), ERANGE);
    EXPECT_EQ(std::u16string(dest), u"");
    EXPECT_EQ(wcscpy_s(dest, u"abcdef"), ERANGE);
    EXPECT_EQ(wcscpy_s(dest, u"abc"), 0);
    EXPECT_EQ(wcsncat_s(dest, u"defgh", _TRUNCATE), STRUNCATE);
    EXPECT_EQ(std::u16string(dest), u"abcde");

    char narrow[4];
    EXPECT_EQ(strcpy_s(narrow, "abc"), 0);
    EXPECT_EQ(strncpy_s(narrow, "abcdef", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(narrow, "abc");
}

TEST(CrtString, CaseFoldingIsAscii)
{
    EXPECT_EQ(_wcsicmp(u"C:\\Program Files", u"c:\\PROGRAM FILES"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    EXPECT_GT(_wcsicmp(u"abcd", u"ABC"), 0);
    EXPECT_NE(_wcsicmp(u"\u00E9", u"\u00C9"), 0);
    EXPECT_EQ(_wcsnicmp(u"StartX", u"startY", 5), 0);
    EXPECT_EQ(_stricmp("Msg", "MSG"), 0);
    EXPECT_EQ(_strnicmp("abX", "ABy", 2), 0);

    char16_t text[16] = u"MiXeD \u00C9";
    EXPECT_EQ(_wcslwr_s(text), 0);
    EXPECT_EQ(std::u16string(text), u"mixed \u00C9");
    EXPECT_EQ(_wcsupr_s(text, _countof(text)), 0);
    EXPECT_EQ(std::u16string(text), u"MIXED \u00C9");
    char16_t unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(_wcslwr_s(unterminated, 3), EINVAL);
    EXPECT_EQ(unterminated[0], 0);
    EXPECT_EQ(_wcslwr_s(nullptr, 3), EINVAL);
}

TEST(CrtString, LengthCompareSearch)
{
    const char16_t* path = u"C:\\dir\\file.txt";
    EXPECT_EQ(wcslen(path), 15u);
    EXPECT_EQ(wcsnlen(path, 4), 4u);
    EXPECT_EQ(wcschr(path, u'\\'), path + 2);
    EXPECT_EQ(wcsrchr(path, u'\\'), path + 6);
    EXPECT_EQ(wcschr(path, u'?'), nullptr);
    EXPECT_EQ(wcschr(path, u'\0'), path + 15);
    EXPECT_EQ(wcsstr(path, u"file"), path + 7);
    EXPECT_EQ(wcsstr(path, u"File"), nullptr);
    EXPECT_EQ(wcscmp(u"a", u"b"), -1);
    EXPECT_EQ(wcscmp(u"\uFFFF", u"a"), 1); // unsigned units
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(wcscspn(path, u".\\"), 2u);
    EXPECT_EQ(wcsspn(u"  x", u" "), 2u);
}

TEST(CrtString, CharacterClasses)
{
    EXPECT_TRUE(iswspace(u' ') && iswspace(u'\t') && iswspace(u'\u3000'));
    EXPECT_FALSE(iswspace(u'x'));
    EXPECT_TRUE(iswprint(u'a') && iswprint(u'\u30FC') && iswprint(u' '));
    EXPECT_FALSE(iswprint(u'\n') || iswprint(u'\u0085') || iswprint(char16_t(0xD800)));
    EXPECT_TRUE(iswdigit(u'7') && iswxdigit(u'F') && iswalpha(u'\u00E9'));
    EXPECT_EQ(towlower(u'Q'), u'q');
    EXPECT_EQ(towupper(u'\u00E9'), u'\u00E9');
}

TEST(CrtString, GenericTextNamesAreWide)
{
    TCHAR buffer[8];
    EXPECT_EQ(_tcscpy_s(buffer, _T("ab")), 0);
    EXPECT_EQ(_stprintf_s(buffer, _T("%s%d"), _T("x"), 1), 2);
    EXPECT_EQ(_tcsicmp(buffer, _T("X1")), 0);
    EXPECT_EQ(_tcstoul(_T("0x10"), nullptr, 0), 16u);
}
} // namespace
