// FileTimeToSystemTime and SystemTimeToFileTime.
#include <errhandlingapi.h>
#include <timezoneapi.h>

#include "core/builtin_modules.h"
#include "time/calendar.h"

using namespace winsim;

namespace
{
constexpr uint64_t kTopBit = 0x8000000000000000ull;
constexpr WORD kFirstYear = 1601;
constexpr WORD kLastYear = 30827;

bool Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

bool InRange(const SYSTEMTIME& time)
{
    return time.wYear >= kFirstYear && time.wYear <= kLastYear && time.wDay >= 1 &&
           time.wDay <= calendar::DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 && time.wMinute < 60 &&
           time.wSecond < 60 && time.wMilliseconds < 1000;
}
} // namespace

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime)
        return Fail();
    const uint64_t ticks = (static_cast<uint64_t>(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
    if (ticks & kTopBit)
        return Fail();
    *lpSystemTime = calendar::FromTicks(ticks);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime || !InRange(*lpSystemTime))
        return Fail();
    const SYSTEMTIME& time = *lpSystemTime;
    const int64_t days = calendar::DaysFromDate({time.wYear, time.wMonth, time.wDay});
    const uint64_t milliseconds =
        ((static_cast<uint64_t>(time.wHour) * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
    const uint64_t ticks = static_cast<uint64_t>(days) * calendar::kTicksPerDay +
                           milliseconds * calendar::kTicksPerMillisecond;
    lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", FileTimeToSystemTime);
WINSIM_EXPORT("kernel32.dll", SystemTimeToFileTime);
