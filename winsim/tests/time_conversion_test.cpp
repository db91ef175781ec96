// FILETIME and SYSTEMTIME: conversions both ways, their limits, and the current time.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>

namespace
{
FILETIME Ticks(ULONGLONG ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

ULONGLONG TicksOf(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
           a.wMilliseconds == b.wMilliseconds;
}

TEST(TimeConversion, KnownTimesBothWays)
{
    struct Case
    {
        const char* name;
        ULONGLONG ticks;
        SYSTEMTIME time; // year, month, day of week, day, hour, minute, second, ms
    };
    const Case cases[] = {
        {"the epoch", 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"the host's epoch", 116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {"a Thursday in March", 131964411090420000ull, {2019, 3, 4, 7, 14, 5, 9, 42}},
        {"the last moment of a leap day", 132274943999990000ull, {2020, 2, 6, 29, 23, 59, 59, 999}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FILETIME file = Ticks(c.ticks);
        SYSTEMTIME time{};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &time));
        EXPECT_TRUE(Same(time, c.time));
        FILETIME back{};
        SYSTEMTIME withoutWeekday = c.time;
        withoutWeekday.wDayOfWeek = 6;
        ASSERT_TRUE(SystemTimeToFileTime(&withoutWeekday, &back));
        EXPECT_EQ(TicksOf(back), c.ticks);
    }
    // Below a millisecond is dropped.
    const FILETIME fraction = Ticks(131964411090420000ull + 9999);
    SYSTEMTIME time{};
    ASSERT_TRUE(FileTimeToSystemTime(&fraction, &time));
    EXPECT_EQ(time.wMilliseconds, 42);
}

TEST(TimeConversion, OutOfRangeIsRefusedWith87)
{
    const FILETIME topBit = Ticks(0x8000000000000000ull);
    SYSTEMTIME untouched{};
    untouched.wYear = 1234;
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&topBit, &untouched));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(untouched.wYear, 1234);

    const FILETIME largest = Ticks(0x7FFFFFFFFFFFFFFFull);
    SYSTEMTIME last{};
    ASSERT_TRUE(FileTimeToSystemTime(&largest, &last));
    EXPECT_EQ(last.wYear, 30828);

    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2019, 2, 0, 29, 0, 0, 0, 0},
        {2019, 13, 0, 1, 0, 0, 0, 0},  {2019, 4, 0, 31, 0, 0, 0, 0}, {2019, 1, 0, 0, 0, 0, 0, 0},
        {2019, 1, 0, 1, 24, 0, 0, 0},  {2019, 1, 0, 1, 0, 60, 0, 0}, {2019, 1, 0, 1, 0, 0, 60, 0},
        {2019, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& time : bad)
    {
        FILETIME file{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(TimeConversion, CurrentTimeAgreesWithTheHost)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME fromFile{};
    ASSERT_TRUE(FileTimeToSystemTime(&now, &fromFile));
    FILETIME utcFile{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
    EXPECT_LT(TicksOf(utcFile) - TicksOf(now) + 10'000'000, 20'000'000u); // within a second

    const time_t host = time(nullptr);
    tm local{};
    localtime_r(&host, &local);
    SYSTEMTIME mine{};
    GetLocalTime(&mine);
    EXPECT_EQ(mine.wYear, local.tm_year + 1900);
    EXPECT_EQ(mine.wDayOfWeek, local.tm_wday);
    EXPECT_EQ(mine.wHour, local.tm_hour);
}
} // namespace
