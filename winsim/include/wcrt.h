// The C run-time functions of Windows that the system calls, with their Windows behaviour:
// wide strings are UTF-16 (char16_t), `long` is 32 bits, the secure (_s) forms report
// EINVAL, ERANGE or STRUNCATE instead of stopping the program, and every printf form follows
// the Microsoft format rules:
//   wide functions:   %s %ls %ws wide string, %S %hs narrow; %c wide char, %C %hc narrow;
//   narrow functions: %s %hs narrow string, %S %ls %ws wide; %c narrow char, %C %lc wide;
//   integers: no size and `l` are 32 bits, `ll` and `I64` 64 bits, `I` and `z` pointer-sized,
//   `I32` 32 bits, `h` 16 and `hh` 8 bits; %p is the address in 16 upper-case hex digits.
// Narrow text is UTF-8 (the machine's ANSI code page). The argument list of a `v` form is
// copied before it is read, so a caller may hand the same list to another call.
// These are C++ overloads for char16_t beside the C library's wchar_t functions.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
// The C library's headers come first, so that the names they bring into std stay theirs
// alone and do not take in the overloads below.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "winnt.h"

#pragma GCC visibility push(default)

typedef int errno_t;

#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef _countof
#define _countof(array) (sizeof(array) / sizeof((array)[0]))
#endif

// The thread's errno, read and set as the run-time library of Windows offers it.
errno_t _get_errno(int* pValue);
errno_t _set_errno(int value);

// --- Wide strings ---------------------------------------------------------------------

size_t wcslen(const char16_t* str);
size_t wcsnlen(const char16_t* str, size_t numberOfElements);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
// Compare with A-Z folded to a-z, as in the "C" locale.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
const char16_t* wcschr(const char16_t* str, char16_t c);
char16_t* wcschr(char16_t* str, char16_t c);
const char16_t* wcsrchr(const char16_t* str, char16_t c);
char16_t* wcsrchr(char16_t* str, char16_t c);
const char16_t* wcsstr(const char16_t* str, const char16_t* search);
char16_t* wcsstr(char16_t* str, const char16_t* search);
const char16_t* wcspbrk(const char16_t* str, const char16_t* set);
char16_t* wcspbrk(char16_t* str, const char16_t* set);
size_t wcsspn(const char16_t* str, const char16_t* set);
size_t wcscspn(const char16_t* str, const char16_t* set);
// A copy allocated with malloc (free it with free), or null.
char16_t* _wcsdup(const char16_t* str);

char16_t* wmemcpy(char16_t* dest, const char16_t* src, size_t count);
char16_t* wmemmove(char16_t* dest, const char16_t* src, size_t count);
char16_t* wmemset(char16_t* dest, char16_t c, size_t count);
int wmemcmp(const char16_t* a, const char16_t* b, size_t count);

// Secure copies: 0, EINVAL (null or zero-sized arguments), ERANGE (does not fit: the
// destination becomes empty) or, with count _TRUNCATE, STRUNCATE (cut to fit, terminated).
errno_t wcscpy_s(char16_t* dest, size_t numberOfElements, const char16_t* src);
errno_t wcsncpy_s(char16_t* dest, size_t numberOfElements, const char16_t* src, size_t count);
errno_t wcscat_s(char16_t* dest, size_t numberOfElements, const char16_t* src);
errno_t wcsncat_s(char16_t* dest, size_t numberOfElements, const char16_t* src, size_t count);
// Case change of A-Z / a-z in place; EINVAL for a null text or one not terminated in size.
errno_t _wcslwr_s(char16_t* str, size_t numberOfElements);
errno_t _wcsupr_s(char16_t* str, size_t numberOfElements);
char16_t* _wcslwr(char16_t* str);
char16_t* _wcsupr(char16_t* str);

// --- Narrow strings (the Windows-only forms; the C library keeps strlen and its kin) ---

errno_t strcpy_s(char* dest, size_t numberOfElements, const char* src);
errno_t strncpy_s(char* dest, size_t numberOfElements, const char* src, size_t count);
errno_t strcat_s(char* dest, size_t numberOfElements, const char* src);
errno_t strncat_s(char* dest, size_t numberOfElements, const char* src, size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
errno_t _strlwr_s(char* str, size_t numberOfElements);
errno_t _strupr_s(char* str, size_t numberOfElements);

// --- Wide character classes (Unicode, locale-independent as on Windows) ---------------

int iswspace(char16_t c);
int iswdigit(char16_t c);
int iswxdigit(char16_t c);
int iswalpha(char16_t c);
int iswalnum(char16_t c);
int iswupper(char16_t c);
int iswlower(char16_t c);
int iswcntrl(char16_t c);
int iswprint(char16_t c);
int iswpunct(char16_t c);
// A-Z / a-z only, as in the "C" locale.
char16_t towlower(char16_t c);
char16_t towupper(char16_t c);

// --- Numbers from text ------------------------------------------------------------------
// White space, a sign and, in radix 0 or 16, a 0x prefix are read; radix 0 also takes a
// leading 0 as octal. Out of range gives the type's limit and errno ERANGE; a radix other
// than 0 and 2-36 gives 0 and errno EINVAL. endPtr gets the first unread character (the
// text itself when nothing was read).

ULONG wcstoul(const char16_t* str, char16_t** endPtr, int radix);
LONG wcstol(const char16_t* str, char16_t** endPtr, int radix);
uint64_t _wcstoui64(const char16_t* str, char16_t** endPtr, int radix);
int64_t _wcstoi64(const char16_t* str, char16_t** endPtr, int radix);
uint64_t wcstoull(const char16_t* str, char16_t** endPtr, int radix);
int64_t wcstoll(const char16_t* str, char16_t** endPtr, int radix);
int _wtoi(const char16_t* str);
LONG _wtol(const char16_t* str);
int64_t _wtoi64(const char16_t* str);

// --- Numbers to text ----------------------------------------------------------------------
// EINVAL for a null buffer, a zero size or a radix outside 2-36; ERANGE (the buffer becomes
// empty) when the digits, the sign and the terminator do not fit. A negative value has a
// sign in radix 10 only; in other radixes its two's complement is written.

errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix);
errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix);
errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix);
errno_t _i64tow_s(int64_t value, char16_t* buffer, size_t size, int radix);
errno_t _ui64tow_s(uint64_t value, char16_t* buffer, size_t size, int radix);
errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
errno_t _ultoa_s(ULONG value, char* buffer, size_t size, int radix);
errno_t _i64toa_s(int64_t value, char* buffer, size_t size, int radix);
errno_t _ui64toa_s(uint64_t value, char* buffer, size_t size, int radix);

// --- Formatting, wide ---------------------------------------------------------------------
// _snwprintf_s/_vsnwprintf_s: at most count characters (or as many as fit with _TRUNCATE);
// the number written, or -1 when cut (the buffer holds the cut, terminated text). When
// count is not _TRUNCATE and the text and its terminator exceed the buffer: empty buffer,
// errno ERANGE, -1. swprintf_s/vswprintf_s: the number written, or -1 with an empty buffer
// and ERANGE when it does not fit. _snwprintf/_vsnwprintf: at most count characters, the
// terminator only when there is room; -1 when cut. swprintf/vswprintf (ISO): at most count-1
// characters and a terminator; -1 when cut. _scwprintf/_vscwprintf: the length the text
// needs. A null buffer or format, a zero size or a bad format: -1 and errno EINVAL.

int _vsnwprintf_s(char16_t* buffer, size_t sizeOfBuffer, size_t count, const char16_t* format,
                  va_list args);
int _snwprintf_s(char16_t* buffer, size_t sizeOfBuffer, size_t count, const char16_t* format, ...);
int vswprintf_s(char16_t* buffer, size_t sizeOfBuffer, const char16_t* format, va_list args);
int swprintf_s(char16_t* buffer, size_t sizeOfBuffer, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int _vscwprintf(const char16_t* format, va_list args);
int _scwprintf(const char16_t* format, ...);

// --- Formatting, narrow (Microsoft rules, UTF-8) ------------------------------------------

int _vsnprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, va_list args);
int _snprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, ...);
int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args);
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vscprintf(const char* format, va_list args);
int _scprintf(const char* format, ...);

// --- The array forms of C++ -----------------------------------------------------------------

template <size_t N> errno_t wcscpy_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscpy_s(dest, N, src);
}
template <size_t N> errno_t wcsncpy_s(char16_t (&dest)[N], const char16_t* src, size_t count)
{
    return wcsncpy_s(dest, N, src, count);
}
template <size_t N> errno_t wcscat_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscat_s(dest, N, src);
}
template <size_t N> errno_t wcsncat_s(char16_t (&dest)[N], const char16_t* src, size_t count)
{
    return wcsncat_s(dest, N, src, count);
}
template <size_t N> errno_t _wcslwr_s(char16_t (&str)[N])
{
    return _wcslwr_s(str, N);
}
template <size_t N> errno_t _wcsupr_s(char16_t (&str)[N])
{
    return _wcsupr_s(str, N);
}
template <size_t N> errno_t strcpy_s(char (&dest)[N], const char* src)
{
    return strcpy_s(dest, N, src);
}
template <size_t N> errno_t strncpy_s(char (&dest)[N], const char* src, size_t count)
{
    return strncpy_s(dest, N, src, count);
}
template <size_t N> errno_t strcat_s(char (&dest)[N], const char* src)
{
    return strcat_s(dest, N, src);
}
template <size_t N> errno_t _itow_s(int value, char16_t (&buffer)[N], int radix)
{
    return _itow_s(value, buffer, N, radix);
}
template <size_t N> errno_t _ultow_s(ULONG value, char16_t (&buffer)[N], int radix)
{
    return _ultow_s(value, buffer, N, radix);
}
template <size_t N> errno_t _i64tow_s(int64_t value, char16_t (&buffer)[N], int radix)
{
    return _i64tow_s(value, buffer, N, radix);
}
template <size_t N> errno_t _ui64tow_s(uint64_t value, char16_t (&buffer)[N], int radix)
{
    return _ui64tow_s(value, buffer, N, radix);
}
template <size_t N> int _vsnwprintf_s(char16_t (&buffer)[N], size_t count, const char16_t* format, va_list args)
{
    return _vsnwprintf_s(buffer, N, count, format, args);
}
template <size_t N> int _snwprintf_s(char16_t (&buffer)[N], size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vsnwprintf_s(buffer, N, count, format, args);
    va_end(args);
    return result;
}
template <size_t N> int vswprintf_s(char16_t (&buffer)[N], const char16_t* format, va_list args)
{
    return vswprintf_s(buffer, N, format, args);
}
template <size_t N> int swprintf_s(char16_t (&buffer)[N], const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return result;
}
template <size_t N> int _vsnprintf_s(char (&buffer)[N], size_t count, const char* format, va_list args)
{
    return _vsnprintf_s(buffer, N, count, format, args);
}
template <size_t N> int _snprintf_s(char (&buffer)[N], size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vsnprintf_s(buffer, N, count, format, args);
    va_end(args);
    return result;
}
template <size_t N> int vsprintf_s(char (&buffer)[N], const char* format, va_list args)
{
    return vsprintf_s(buffer, N, format, args);
}
template <size_t N> int sprintf_s(char (&buffer)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vsprintf_s(buffer, N, format, args);
    va_end(args);
    return result;
}

#pragma GCC visibility pop
