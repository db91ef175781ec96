// The printf engine's Microsoft rules and the buffer rules of each printf form.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace
{
std::u16string Wide(const char16_t* format, ...)
{
    char16_t buffer[256];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, _countof(buffer), _TRUNCATE, format, args);
    va_end(args);
    return n < 0 ? u"<error>" : std::u16string(buffer);
}

std::string Narrow(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = _vsnprintf_s(buffer, _countof(buffer), _TRUNCATE, format, args);
    va_end(args);
    return n < 0 ? "<error>" : std::string(buffer);
}

struct WideCase
{
    const char* name;
    std::function<std::u16string()> format;
    std::u16string expected;
};

TEST(CrtPrintf, WideFormatsFollowMicrosoftRules)
{
    const char16_t* nullWide = nullptr;
    const WideCase cases[] = {
        {"%s is wide", [] { return Wide(u"[%s]", u"abc"); }, u"[abc]"},
        {"%ls and %ws are wide", [] { return Wide(u"%ls%ws", u"a", u"b"); }, u"ab"},
        {"%S is narrow", [] { return Wide(u"[%S]", "abc"); }, u"[abc]"},
        {"%hs is narrow", [] { return Wide(u"[%hs]", "x\xC3\xA9"); }, u"[x\u00E9]"},
        {"%c is wide, %C narrow", [] { return Wide(u"%c%C", u'\u00E9', 'z'); }, u"\u00E9z"},
        {"%lu is 32-bit", [] { return Wide(u"%lu", 0xFFFFFFFFu); }, u"4294967295"},
        {"%ld is 32-bit", [] { return Wide(u"%ld", -5); }, u"-5"},
        {"%I64d", [] { return Wide(u"%I64d", -9000000000LL); }, u"-9000000000"},
        {"%lld", [] { return Wide(u"%lld", 9000000000LL); }, u"9000000000"},
        {"%I64u", [] { return Wide(u"%I64u", 18446744073709551615ULL); }, u"18446744073709551615"},
        {"%Iu is pointer-sized", [] { return Wide(u"%Iu", size_t{1} << 40); }, u"1099511627776"},
        {"%Id is pointer-sized", [] { return Wide(u"%Id", ptrdiff_t{-3}); }, u"-3"},
        {"%I32x", [] { return Wide(u"%I32x", 0xABCu); }, u"abc"},
        {"%08x", [] { return Wide(u"[0x%08x]", 0x80040201u); }, u"[0x80040201]"},
        {"%08x pads", [] { return Wide(u"%08x", 0x2Au); }, u"0000002a"},
        {"%X", [] { return Wide(u"%X", 0xBEEFu); }, u"BEEF"},
        {"%#x", [] { return Wide(u"%#x", 255u); }, u"0xff"},
        {"%#o", [] { return Wide(u"%#o", 8u); }, u"010"},
        {"%04x:%04x", [] { return Wide(u"%04x:%04x", 0x1Au, 0x2B3Cu); }, u"001a:2b3c"},
        {"%3s right-aligns", [] { return Wide(u"<%3s>", u"A"); }, u"<  A>"},
        {"%-4d left-aligns", [] { return Wide(u"<%-4d>", 7); }, u"<7   >"},
        {"%+d", [] { return Wide(u"%+d", 7); }, u"+7"},
        {"%02d/%02d/%04d", [] { return Wide(u"%02d/%02d/%04d", 7, 3, 2019); }, u"07/03/2019"},
        {"%03d", [] { return Wide(u"%03d", 42); }, u"042"},
        {"%.3d", [] { return Wide(u"%.3d", -7); }, u"-007"},
        {"%.0d of zero is empty", [] { return Wide(u"[%.0d]", 0); }, u"[]"},
        {"%*d", [] { return Wide(u"[%*d]", 4, 1); }, u"[   1]"},
        {"%.2s", [] { return Wide(u"%.2s", u"abcdef"); }, u"ab"},
        {"%hd", [] { return Wide(u"%hd", 0x12345); }, u"9029"},
        {"%hhu", [] { return Wide(u"%hhu", 0x1FF); }, u"255"},
        {"%p", [] { return Wide(u"%p", reinterpret_cast<void*>(0x1234)); }, u"0000000000001234"},
        {"%#p has the 0X prefix", [] { return Wide(u"%#p", reinterpret_cast<void*>(0xAB)); }, u"0X00000000000000AB"},
        {"%Fp and %Np ignore the old size prefixes", [] {
             return Wide(u"%Fp|%Np|%Fd", reinterpret_cast<void*>(0x12), reinterpret_cast<void*>(0x34), 5);
         }, u"0000000000000012|0000000000000034|5"},
        {"%F alone is a conversion", [] { return Wide(u"%.1F", 2.5); }, u"2.5"},
        {"%04c pads with zeros", [] { return Wide(u"%04c", u'x'); }, u"000x"},
        {"%05s pads with zeros", [] { return Wide(u"%05s|%-3s|", u"ab", u"c"); }, u"000ab|c  |"},
        {"%s of null", [nullWide] { return Wide(u"%s", nullWide); }, u"(null)"},
        {"%%", [] { return Wide(u"100%%"); }, u"100%"},
        {"%.2f", [] { return Wide(u"%.2f", 3.14159); }, u"3.14"},
        {"%n is refused", [] {
             int n = 0;
             return Wide(u"%n", &n);
         }, u"<error>"},
        {"an unknown conversion is refused", [] { return Wide(u"%y", 1); }, u"<error>"},
        {"a lone % at the end is refused", [] { return Wide(u"abc%"); }, u"<error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(), c.expected) << c.name;
}

TEST(CrtPrintf, NarrowFormatsTakeWideWithCapitalS)
{
    EXPECT_EQ(Narrow("[%s][%S][%ls]", "n", u"w\u00E9", u"l"), "[n][w\xC3\xA9][l]");
    EXPECT_EQ(Narrow("%hs|%C", "h", u'\u00E9'), "h|\xC3\xA9");
    EXPECT_EQ(Narrow("%lu %I64d %08X", 4000000000u, -1LL, 0xABu), "4000000000 -1 000000AB");
}

TEST(CrtPrintf, ArgumentListCanBeReused)
{
    auto twice = [](const char16_t* format, ...) {
        char16_t first[32], second[32];
        va_list args;
        va_start(args, format);
        _vsnwprintf_s(first, _countof(first), _TRUNCATE, format, args);
        _vsnwprintf_s(second, _countof(second), _TRUNCATE, format, args);
        va_end(args);
        return std::u16string(first) + u"|" + second;
    };
    EXPECT_EQ(twice(u"%s=%d", u"x", 5), u"x=5|x=5");
}

struct BufferCase
{
    const char* name;
    std::function<int(char16_t*, size_t)> call; // into a buffer of 6 units
    int result;
    std::u16string contents;
    int error; // errno after the call, 0 when untouched
};

TEST(CrtPrintf, BufferRulesOfEachForm)
{
    const BufferCase cases[] = {
        {"_snwprintf_s fits", [](char16_t* b, size_t n) { return _snwprintf_s(b, n, _TRUNCATE, u"%d", 12345); },
         5, u"12345", 0},
        {"_snwprintf_s truncates", [](char16_t* b, size_t n) { return _snwprintf_s(b, n, _TRUNCATE, u"%s", u"abcdefgh"); },
         -1, u"abcde", 0},
        {"_snwprintf_s count limits", [](char16_t* b, size_t n) { return _snwprintf_s(b, n, 3, u"%s", u"abcdefgh"); },
         -1, u"abc", 0},
        {"_snwprintf_s too small without _TRUNCATE",
         [](char16_t* b, size_t n) { return _snwprintf_s(b, n, 100, u"%s", u"abcdefgh"); }, -1, u"", ERANGE},
        {"swprintf_s too small", [](char16_t* b, size_t n) { return swprintf_s(b, n, u"%s", u"abcdef"); }, -1, u"",
         ERANGE},
        {"swprintf_s exactly fits", [](char16_t* b, size_t n) { return swprintf_s(b, n, u"%s", u"abcde"); }, 5,
         u"abcde", 0},
        {"swprintf_s null format", [](char16_t* b, size_t n) { return swprintf_s(b, n, nullptr); }, -1, u"", EINVAL},
        {"swprintf_s zero size", [](char16_t* b, size_t) { return swprintf_s(b, 0, u"x"); }, -1, u"?????", EINVAL},
        {"swprintf cuts and terminates", [](char16_t* b, size_t n) { return swprintf(b, n, u"%s", u"abcdefgh"); }, -1,
         u"abcde", 0},
        {"_snwprintf fills without terminator", [](char16_t* b, size_t) { return _snwprintf(b, 5, u"%s", u"abcde"); },
         5, u"abcde", 0},
        {"_snwprintf cut", [](char16_t* b, size_t) { return _snwprintf(b, 3, u"%s", u"abcde"); }, -1, u"abc??", 0},
    };
    for (const auto& c : cases)
    {
        char16_t buffer[6] = {u'?', u'?', u'?', u'?', u'?', 0};
        errno = 0;
        EXPECT_EQ(c.call(buffer, _countof(buffer)), c.result) << c.name;
        EXPECT_EQ(std::u16string(buffer), c.contents) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

// The text of %s ends at its first NUL, wherever the text starts and ends: at each place in a
// block of 16 bytes, with NULs just before it that are not its own.
TEST(CrtPrintf, AWideStringEndsAtItsFirstNul)
{
    for (size_t start = 0; start < 8; ++start)
        for (size_t length = 0; length < 40; ++length)
        {
            std::u16string units(64, u'x');
            units.replace(0, start, start, u'\0');
            units[start + length] = u'\0';
            const char16_t* text = units.data() + start;
            EXPECT_EQ(_scwprintf(u"%s", text), static_cast<int>(length)) << start << " " << length;
            EXPECT_EQ(Wide(u"[%s]", text), u"[" + std::u16string(length, u'x') + u"]") << start << " " << length;
        }
}

TEST(CrtPrintf, CountsWithoutBuffer)
{
    EXPECT_EQ(_scwprintf(u"%s-%08x", u"abc", 1u), 12);
    EXPECT_EQ(_snwprintf(nullptr, 0, u"%d", 12345), 5);
    EXPECT_EQ(_scprintf("%S", u"\u00E9"), 2);
    EXPECT_EQ(_scwprintf(u"a%cb", 0), 3); // a NUL character is written too
    EXPECT_EQ(_scwprintf(nullptr), -1);
}
} // namespace
