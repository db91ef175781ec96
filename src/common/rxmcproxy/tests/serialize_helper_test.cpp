#include "McSerializeHelper.h"

#include "RX_ResultCodes.h"

#include <gtest/gtest.h>

#include <cctype>

namespace
{
using namespace RX::Result;

TEST(SerializeHelper, TextsAndTimes)
{
    std::string out = "stale";
    EXPECT_EQ(SerializeString(u"", &out), kSuccess);
    EXPECT_EQ(out, "");
    EXPECT_EQ(SerializeString(u"Gr\u00fc\u00dfe \u20ac", &out), kSuccess);
    EXPECT_EQ(out, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(SerializeString(std::u16string(u"cut\0off", 7), &out), kSuccess);
    EXPECT_EQ(out, "cut");
    EXPECT_EQ(SerializeString(u"x", nullptr), kEmptyArgument);

    // 2024-03-05 07:08:09.500 UTC: the milliseconds are dropped, no time zone applied.
    SYSTEMTIME time{2024, 3, 2, 5, 7, 8, 9, 500};
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
    EXPECT_EQ(SerializeFileTime(&fileTime, &out), kSuccess);
    EXPECT_EQ(out, "2024-03-05 07:08:09");
    EXPECT_EQ(SerializeFileTime(&fileTime, nullptr), kEmptyArgument);

    const FILETIME zero{};
    EXPECT_EQ(SerializeFileTime(&zero, &out), kSuccess);
    EXPECT_EQ(out, "N/A");
    EXPECT_EQ(SerializeFileTime(&zero, nullptr), kFailed);
}

TEST(SerializeHelper, EventIdentifiersAreNewUpperCaseGuidTexts)
{
    std::string first, second;
    ASSERT_EQ(GenerateEventGuidStr(&first), kSuccess);
    ASSERT_EQ(GenerateEventGuidStr(&second), kSuccess);
    EXPECT_NE(first, second);
    ASSERT_EQ(first.size(), 36u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(first[i], '-') << first;
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(first[i])) && !std::islower(first[i])) << first;
    }
}
} // namespace
