#include "core/text.h"

#include <gtest/gtest.h>

namespace
{
using winsim::text::FromUtf8;
using winsim::text::ToUtf8;

TEST(CoreText, Utf8RoundTripsSurrogatePairs)
{
    std::u16string pair = u"a\U0001F600z";
    EXPECT_EQ(ToUtf8(pair), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80z"), pair);
}

TEST(CoreText, AppendingKeepsWhatIsThereAndConvertsPastTheAsciiStart)
{
    std::string path = "/drive_c";
    winsim::text::AppendToUtf8(path, u"ab\u00FCc");
    EXPECT_EQ(path, "/drive_cab\xC3\xBC" "c");
}

TEST(CoreText, LoneSurrogatesAndBadBytesBecomeReplacement)
{
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf8("\xC3"), u"\uFFFD");
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
}

TEST(CoreText, CompareNoCase)
{
    EXPECT_TRUE(winsim::text::EqualNoCase(u"Software\\WinSim", u"SOFTWARE\\winsim"));
    EXPECT_LT(winsim::text::CompareNoCase(u"abc", u"ABD"), 0);
    EXPECT_GT(winsim::text::CompareNoCase(u"abcd", u"ABC"), 0);
    struct Case
    {
        std::u16string a, b;
        bool equal;
    };
    const Case cases[] = {
        {u"я", u"Я", true},   {u"σς", u"ΣΣ", true}, {u"ÿ", u"Ÿ", true},    {u"ａｚ", u"ＡＺ", true},
        {u"ǆ", u"Ǆ", true},   {u"ǅ", u"Ǆ", true},   {u"ß", u"SS", false},  {u"\U0001F600", u"\U0001F600", true},
        {u"÷", u"×", false},  {u"i", u"İ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winsim::text::EqualNoCase(c.a, c.b), c.equal) << winsim::text::ToUtf8(c.a);
}

TEST(CoreText, UnitUtf8KeepsEveryUnitAndSortsAsUnits)
{
    using winsim::text::FromUnitUtf8;
    using winsim::text::ToUnitUtf8;
    const std::u16string lone = std::u16string(u"a") + char16_t(0xD83D) + u"b" + char16_t(0xDE00);
    EXPECT_EQ(FromUnitUtf8(ToUnitUtf8(lone)), lone);
    EXPECT_EQ(FromUnitUtf8(ToUnitUtf8(u"x\U0001F600")), u"x\U0001F600");
    EXPECT_EQ(FromUnitUtf8("x\xF0\x9F\x98\x80"), u"x\U0001F600"); // standard UTF-8 read as well
    // A surrogate pair sorts below U+FFFD, as its first unit does.
    EXPECT_LT(ToUnitUtf8(u"\U0001F600"), ToUnitUtf8(u"\uFFFD"));
}
} // namespace
