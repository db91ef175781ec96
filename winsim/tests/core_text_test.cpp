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
}
} // namespace
