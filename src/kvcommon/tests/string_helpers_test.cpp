// The common library's string helpers.
#include "KvComn_String.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

namespace
{
using namespace KvCommon::String;

std::u16string Repeat(size_t count)
{
    return std::u16string(count, u'x');
}

TEST(StringFormat, GrowsPastTheFirstBuffer)
{
    for (size_t length : {size_t{0}, size_t{255}, size_t{256}, size_t{257}, size_t{511}, size_t{512}, size_t{2000}})
    {
        std::u16string text = Repeat(length);
        std::u16string out = u"old";
        EXPECT_TRUE(Format(out, u"%s", text.c_str())) << length;
        EXPECT_EQ(out, text) << length;
    }
    std::u16string out;
    EXPECT_TRUE(Format(out, u"PRAGMA max_page_count=%I64d", 9000000000LL));
    EXPECT_EQ(out, u"PRAGMA max_page_count=9000000000");
    EXPECT_TRUE(Format(out, u"%u", 4294967295u));
    EXPECT_EQ(out, u"4294967295");
}

TEST(StringFormat, ALongTextTakesNoLongerThanAFewCopies)
{
    // A buffer that grew by one step per attempt, counting the whole text at each, took
    // seconds here; one more attempt takes milliseconds.
    const std::u16string text = Repeat(1000000);
    std::u16string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Format(out, u"%s", text.c_str()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(out, text);
}

TEST(StringFormat, AnUnformattableFormatEndsTheLoop)
{
    std::u16string out = u"old";
    EXPECT_FALSE(Format(out, u"%n %s", nullptr, u"x"));
    EXPECT_EQ(out, u"");
}

// FormatV as its callers use it: again with the same list until it fits.
std::u16string FormatAll(size_t& length, int& attempts, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out;
    attempts = 1;
    while (!FormatV(out, length, format, args))
        ++attempts;
    va_end(args);
    return out;
}

// A text past the first buffer is formatted once more, in the first length of the growth
// steps that holds it, however long it is.
TEST(StringFormat, FormatVGrowsToTheStepThatHoldsTheText)
{
    struct Case
    {
        size_t textLength;
        int attempts;
        size_t finalLength;
    };
    const Case cases[] = {{255, 1, 256}, {256, 2, 512}, {600, 2, 768}, {100000, 2, 100096}};
    for (const auto& c : cases)
    {
        size_t length = GetInitialSize();
        int attempts = 0;
        std::u16string text = Repeat(c.textLength);
        EXPECT_EQ(FormatAll(length, attempts, u"%s=%d", text.substr(2).c_str(), 7), text.substr(2) + u"=7")
            << c.textLength;
        EXPECT_EQ(attempts, c.attempts) << c.textLength;
        EXPECT_EQ(length, c.finalLength) << c.textLength;
    }
}

TEST(StringFormat, FormatVRefusesAnUnformattableFormat)
{
    size_t length = 256;
    int attempts = 0;
    try
    {
        FormatAll(length, attempts, u"%y");
        FAIL() << "no exception";
    }
    catch (KvCommon::String::Exception* e)
    {
        std::unique_ptr<KvCommon::String::Exception> owned(e);
        EXPECT_EQ(e->GetCode(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(e->GetLine(), 84u);
    }
    EXPECT_EQ(length, 256u);
}

TEST(StringHelpers, SettingsAre256)
{
    EXPECT_EQ(GetInitialSize(), 256u);
    EXPECT_EQ(GetGrowSize(), 256u);
}

TEST(StringHelpers, StrToUl)
{
    struct Case
    {
        const char16_t* text;
        int radix;
        bool result;
        DWORD value;
    };
    const Case cases[] = {
        {u"", 10, false, 0},
        {u"12x", 10, false, 12},
        {u"4294967295", 10, true, 4294967295u},
        {u"4294967296", 10, false, 4294967295u},
        {u"0x1F", 0, true, 31},
        {u"017", 0, true, 15},
        {u"19", 0, true, 19},
        {u" 7", 10, true, 7},
        {u"7 ", 10, false, 7},
        {u"0x1F", 10, false, 0},
        {u"5", 1, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        DWORD value = 0xDEADBEEF;
        errno = 1234;
        EXPECT_EQ(StrToUl(value, c.text, c.radix), c.result) << c.radix << " " << std::u16string(c.text).size();
        EXPECT_EQ(value, c.value) << c.radix;
        EXPECT_EQ(errno, 1234);
    }
}

TEST(StringHelpers, CopyWString)
{
    struct Case
    {
        const char* name;
        size_t length;
        std::u16string source;
        bool result;
        DWORD error;
        std::u16string contents;
    };
    const Case cases[] = {
        {"fits", 8, u"abc", true, 0xFFFF, u"abc"},
        {"exactly fits", 4, u"abc", true, 0xFFFF, u"abc"},
        {"cut", 4, u"abcdef", false, STRUNCATE, u"abc"},
        {"empty source", 8, u"", false, ERROR_BAD_ARGUMENTS, u"zzzzzzz"},
        {"zero length", 0, u"abc", false, ERROR_BAD_ARGUMENTS, u"zzzzzzz"},
    };
    for (const auto& c : cases)
    {
        WCHAR buffer[8] = u"zzzzzzz";
        DWORD error = 0xFFFF;
        EXPECT_EQ(CopyTString(buffer, c.length, c.source, &error), c.result) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(std::u16string(buffer), c.contents) << c.name;
    }
    EXPECT_FALSE(CopyWString(nullptr, 8, u"abc", nullptr));
}

TEST(StringHelpers, WCharToUTF8)
{
    struct Case
    {
        std::u16string input;
        std::string output;
    };
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00E9\u30FC", "\xC3\xA9\xE3\x83\xBC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
        {std::u16string(u"ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        std::string output = "old";
        DWORD error = 0xFFFF;
        EXPECT_TRUE(WCharToUTF8(c.input, output, &error));
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(output.size(), c.output.size());
        EXPECT_EQ(error, 0xFFFFu);
    }
}

TEST(StringHelpers, CaseAndComparison)
{
    std::u16string text = u"C:\\Program Files\\Korvalenti";
    EXPECT_TRUE(MakeLower(text));
    EXPECT_EQ(text, u"c:\\program files\\korvalenti");
    const std::u16string a = u"C:\\Windows\\System32", b = u"c:\\WINDOWS\\system32";
    EXPECT_TRUE(IsEqual(a, b, true));
    EXPECT_FALSE(IsEqual(a, b, false));
    EXPECT_TRUE(IsEqual(a, a, false));
    EXPECT_EQ(a, u"C:\\Windows\\System32");
    EXPECT_FALSE(IsEqual(u"WAL", u"WALL", true));
}

TEST(StringHelpers, QuotesAndBackslash)
{
    struct Case
    {
        std::u16string text;
        std::u16string quoted;
        std::u16string backslashed;
    };
    const Case cases[] = {
        {u"", u"", u""},
        {u"abc", u"\"abc\"", u"abc\\"},
        {u"\"abc\"", u"\"abc\"", u"\"abc\"\\"},
        {u"\"abc", u"\"abc\"", u"\"abc\\"},
        {u"abc\"", u"\"abc\"", u"abc\"\\"},
        {u"\"", u"\"", u"\"\\"},
        {u"C:\\dir\\", u"\"C:\\dir\\\"", u"C:\\dir\\"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        std::u16string quoted = c.text, backslashed = c.text;
        AddQuotes(quoted);
        AddBackslash(backslashed);
        EXPECT_EQ(quoted, c.quoted);
        EXPECT_EQ(backslashed, c.backslashed);
    }
}

TEST(StringHelpers, IsNonPrintable)
{
    EXPECT_TRUE(IsNonPrintable(u'\n'));
    EXPECT_TRUE(IsNonPrintable(u'\u007F'));
    EXPECT_FALSE(IsNonPrintable(u'a'));
    EXPECT_FALSE(IsNonPrintable(u' '));
    EXPECT_FALSE(IsNonPrintable(u'\u30FC'));
    EXPECT_FALSE(IsNonPrintable(u'\u00E9'));
}
} // namespace
