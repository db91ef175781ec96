// The proleptic Gregorian calendar behind the layer's time functions: days counted from
// 1 January 1601, the epoch of FILETIME, and their calendar dates.
#pragma once

#include <minwinbase.h>

#include <cstdint>

namespace winsim::calendar
{
// 100-nanosecond intervals per unit.
inline constexpr uint64_t kTicksPerMillisecond = 10'000;
inline constexpr uint64_t kTicksPerSecond = 10'000'000;
inline constexpr uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Days from 1 January 1601 to 1 January 1970, the host's epoch.
inline constexpr int64_t kDaysTo1970 = 134'774;

struct Date
{
    int64_t year;
    unsigned month; // 1 to 12
    unsigned day;   // 1 to 31
};

// The number of days from 1 January 1601 to the date (negative before it).
int64_t DaysFromDate(const Date& date);
// The date of a day count from 1 January 1601.
Date DateFromDays(int64_t days);
// The day of the week of a day count: 0 Sunday to 6 Saturday.
unsigned DayOfWeek(int64_t days);
// The number of days of a month (0 for a month outside 1 to 12).
unsigned DaysInMonth(int64_t year, unsigned month);

// The calendar fields of a tick count from 1 January 1601.
SYSTEMTIME FromTicks(uint64_t ticks);
} // namespace winsim::calendar
