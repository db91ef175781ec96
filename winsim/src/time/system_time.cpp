// The current time: the host's clock, in UTC and in the host's time zone.
#include <sysinfoapi.h>

#include "core/builtin_modules.h"
#include "time/calendar.h"

#include <ctime>

using namespace winsim;

namespace
{
timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

uint64_t TicksOf(const timespec& now)
{
    const uint64_t seconds = static_cast<uint64_t>(calendar::kDaysTo1970) * 86'400 + static_cast<uint64_t>(now.tv_sec);
    return seconds * calendar::kTicksPerSecond + static_cast<uint64_t>(now.tv_nsec) / 100;
}
} // namespace

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (!lpSystemTimeAsFileTime)
        return;
    const uint64_t ticks = TicksOf(Now());
    lpSystemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    lpSystemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (lpSystemTime)
        *lpSystemTime = calendar::FromTicks(TicksOf(Now()));
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    const timespec now = Now();
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // The local wall-clock time, counted as if it were UTC, gives the local calendar fields.
    const timespec shifted{now.tv_sec + local.tm_gmtoff, now.tv_nsec};
    *lpSystemTime = calendar::FromTicks(TicksOf(shifted));
}

WINSIM_EXPORT("kernel32.dll", GetSystemTimeAsFileTime);
WINSIM_EXPORT("kernel32.dll", GetSystemTime);
WINSIM_EXPORT("kernel32.dll", GetLocalTime);
