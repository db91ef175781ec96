#include "EventLogConfig.h"

#include "RX_ResultCodes.h"
#include "eventlog_machine.h"
#include "table_rows.h"

#include <gtest/gtest.h>

namespace
{
using namespace eventlogtest;
using namespace RX::Result;

TEST(EventLogConfig, WithoutRegistryValuesEverythingTakesItsDefault)
{
    ForgetSettings();
    CEventLogConfig config(nullptr);
    ASSERT_EQ(config.Load(), kSuccess);
    EXPECT_TRUE(config.IsEnabled());
    EXPECT_EQ(config.GetLevelState(), 0x7FFFFFFFu);
    EXPECT_EQ(config.GetEnableState(), 0x7FFFFFFFu);
    for (DWORD mask = 1; mask <= 0x100; mask <<= 1)
        EXPECT_EQ(config.GetSubEnableState(mask), mask == 0x4 ? 0x7FFFFFFDu : 0x7FFFFFFFu) << mask;
    EXPECT_TRUE(config.IsAccountNameLookupEnabled());
    EXPECT_EQ(config.GetEventLogThreadPriority(), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(config.GetResourceInstance(), nullptr);
    // Only the nine single-bit classes are keys.
    EXPECT_EQ(config.GetSubEnableState(0x3), 0u);
    EXPECT_EQ(config.GetSubEnableState(0x200), 0u);
    EXPECT_EQ(config.GetSubEnableState(0), 0u);
}

TEST(EventLogConfig, ValuesAreReadWithTheirTypeRules)
{
    ForgetSettings();
    SetDword(kSettingsKey, u"Enable", 5); // any non-zero value is on
    SetDword(kSettingsKey, u"LevelState", 0x3);
    SetString(kSettingsKey, u"EnableState", u"1"); // not a REG_DWORD: the default
    SetDword(kSettingsKey, u"AccountNameLookup", 0);
    SetDword(std::u16string(kSettingsKey) + u"\\0x00000004", u"EnableState", 0x10);
    SetDword(std::u16string(kSettingsKey) + u"\\0x00000100", u"EnableState", 0);
    SetDword(kSettingsKey, u"EventLogThreadPriority", 15);
    CEventLogConfig config(nullptr);
    ASSERT_EQ(config.Load(), kSuccess);
    EXPECT_TRUE(config.IsEnabled());
    EXPECT_EQ(config.GetLevelState(), 0x3u);
    EXPECT_EQ(config.GetEnableState(), 0x7FFFFFFFu);
    EXPECT_FALSE(config.IsAccountNameLookupEnabled());
    EXPECT_EQ(config.GetSubEnableState(0x4), 0x10u);
    EXPECT_EQ(config.GetSubEnableState(0x100), 0u);
    EXPECT_EQ(config.GetSubEnableState(0x1), 0x7FFFFFFFu);
    EXPECT_EQ(config.GetEventLogThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);

    SetDword(kSettingsKey, u"Enable", 0);
    SetDword(kSettingsKey, u"EventLogThreadPriority", 3); // unsupported: normal
    ASSERT_EQ(config.Load(), kSuccess);
    EXPECT_FALSE(config.IsEnabled());
    EXPECT_EQ(config.GetEventLogThreadPriority(), THREAD_PRIORITY_NORMAL);
}

TEST(EventLogConfig, ThreadPriorityTable)
{
    struct Row
    {
        int value;
        bool supported;
    } rows[] = {{-15, true}, {-2, true}, {-1, true}, {0, true}, {1, true}, {2, true}, {15, true},
                {-16, false}, {-3, false}, {3, false}, {14, false}, {16, false}};
    for (const auto& row : rows)
    {
        int priority = 99;
        EXPECT_EQ(ConvertToThreadPriority(row.value, priority), row.supported) << row.value;
        EXPECT_EQ(priority, row.supported ? row.value : 99) << row.value;
    }
}

TEST(EventLogConfig, MaskStringsAreEightLowerCaseDigits)
{
    struct Row
    {
        DWORD mask;
        const char16_t* text;
    } rows[] = {{0x1, u"0x00000001"}, {0x80, u"0x00000080"}, {0x100, u"0x00000100"}, {0xABCDEF12, u"0xabcdef12"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(rxtest::RowOf(rows, row));
        std::u16string text = u"stale";
        EXPECT_TRUE(ConvertToEventLogMaskString(row.mask, text));
        EXPECT_EQ(text, row.text);
    }
}
} // namespace
