#include "time/calendar.h"

namespace winsim::calendar
{
namespace
{
// Days in a 400-year cycle, and the day count of 1 March 1600 from 1 January 1601: the
// computation works in years that begin in March, so that the leap day ends a year.
constexpr int64_t kDaysPerEra = 146'097;
constexpr int64_t kMarch1600 = -306;

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool IsLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
} // namespace

int64_t DaysFromDate(const Date& date)
{
    const int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const int64_t era = FloorDiv(year - 1600, 400);
    const int64_t yearOfEra = year - 1600 - era * 400;
    const int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra + kMarch1600;
}

Date DateFromDays(int64_t days)
{
    const int64_t shifted = days - kMarch1600;
    const int64_t era = FloorDiv(shifted, kDaysPerEra);
    const int64_t dayOfEra = shifted - era * kDaysPerEra;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    Date date;
    date.day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = yearOfEra + era * 400 + 1600 + (date.month <= 2 ? 1 : 0);
    return date;
}

unsigned DayOfWeek(int64_t days)
{
    // 1 January 1601 was a Monday.
    const int64_t remainder = (days + 1) % 7;
    return static_cast<unsigned>(remainder < 0 ? remainder + 7 : remainder);
}

unsigned DaysInMonth(int64_t year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

SYSTEMTIME FromTicks(uint64_t ticks)
{
    const int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
    const uint64_t milliseconds = (ticks % kTicksPerDay) / kTicksPerMillisecond;
    const Date date = DateFromDays(days);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDayOfWeek = static_cast<WORD>(DayOfWeek(days));
    time.wDay = static_cast<WORD>(date.day);
    time.wHour = static_cast<WORD>(milliseconds / 3'600'000);
    time.wMinute = static_cast<WORD>(milliseconds / 60'000 % 60);
    time.wSecond = static_cast<WORD>(milliseconds / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    return time;
}
} // namespace winsim::calendar
