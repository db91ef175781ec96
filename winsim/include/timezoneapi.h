// Conversions between the two forms of a UTC time: FILETIME (100-nanosecond intervals since
// 1 January 1601) and SYSTEMTIME (its calendar fields).
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// FALSE with ERROR_INVALID_PARAMETER (87) for a null argument or a FILETIME whose top bit is
// set (beyond the year 30827); the output is not written then.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// FALSE with ERROR_INVALID_PARAMETER for a null argument or a field out of its range (year
// 1601 to 30827, a day that its month has, hour, minute, second, milliseconds); the day of
// the week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);

#pragma GCC visibility pop
