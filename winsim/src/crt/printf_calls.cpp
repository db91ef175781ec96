// The printf family of the run-time library: the buffer and return-value rules of each form
// around the one engine. Wide and narrow forms share one template per rule.
#include <wcrt.h>

#include "crt/printf_engine.h"

#include <cerrno>
#include <climits>

namespace
{
using winsim::crt::FormatText;

template <class Char> int Refuse(Char* buffer, size_t size, int error)
{
    if (buffer && size)
        buffer[0] = 0;
    errno = error;
    return -1;
}

int Length(ptrdiff_t n)
{
    return n > INT_MAX ? -1 : static_cast<int>(n);
}

// _vsnwprintf_s: at most count units (all that fit with _TRUNCATE); a cut text is kept when
// the caller asked for a limit, and refused with ERANGE when only the buffer was too small.
template <class Char>
int FormatLimited(Char* buffer, size_t size, size_t count, const Char* format, va_list args)
{
    if (!format || !buffer || size == 0)
        return Refuse(buffer, size, EINVAL);
    bool limited = count == _TRUNCATE || count < size;
    size_t room = count < size ? count : size - 1;
    ptrdiff_t n = FormatText(buffer, room, format, args);
    if (n < 0)
        return Refuse(buffer, size, EINVAL);
    if (static_cast<size_t>(n) <= room)
    {
        buffer[n] = 0;
        return Length(n);
    }
    if (!limited)
        return Refuse(buffer, size, ERANGE);
    buffer[room] = 0;
    return -1;
}

// vswprintf_s: the whole text and its terminator must fit.
template <class Char> int FormatWhole(Char* buffer, size_t size, const Char* format, va_list args)
{
    if (!format || !buffer || size == 0)
        return Refuse(buffer, size, EINVAL);
    ptrdiff_t n = FormatText(buffer, size - 1, format, args);
    if (n < 0)
        return Refuse(buffer, size, EINVAL);
    if (static_cast<size_t>(n) > size - 1)
        return Refuse(buffer, size, ERANGE);
    buffer[n] = 0;
    return Length(n);
}

// _vsnwprintf: up to count units, terminated only when there is room; -1 when cut. A null
// buffer with count 0 asks for the length.
template <class Char> int FormatLegacy(Char* buffer, size_t count, const Char* format, va_list args)
{
    if (!format || (!buffer && count))
        return Refuse(buffer, count, EINVAL);
    ptrdiff_t n = FormatText(buffer, count, format, args);
    if (n < 0)
        return Refuse(buffer, count, EINVAL);
    if (!buffer)
        return Length(n);
    if (static_cast<size_t>(n) < count)
        buffer[n] = 0;
    return static_cast<size_t>(n) <= count ? Length(n) : -1;
}

// vswprintf (ISO): up to count - 1 units and a terminator; -1 when cut.
template <class Char> int FormatIso(Char* buffer, size_t count, const Char* format, va_list args)
{
    if (!format || !buffer || count == 0)
        return Refuse(buffer, count, EINVAL);
    ptrdiff_t n = FormatText(buffer, count - 1, format, args);
    if (n < 0)
        return Refuse(buffer, count, EINVAL);
    if (static_cast<size_t>(n) >= count)
    {
        buffer[count - 1] = 0;
        return -1;
    }
    buffer[n] = 0;
    return Length(n);
}

template <class Char> int FormatCount(const Char* format, va_list args)
{
    if (!format)
        return Refuse(static_cast<Char*>(nullptr), 0, EINVAL);
    ptrdiff_t n = FormatText(static_cast<Char*>(nullptr), 0, format, args);
    return n < 0 ? Refuse(static_cast<Char*>(nullptr), 0, EINVAL) : Length(n);
}
} // namespace

// The body of a `...` form: hands its arguments to the `v` form named in `call`.
#define FORWARD_ARGUMENTS(call)                                                                    \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    int result = call;                                                                             \
    va_end(args);                                                                                  \
    return result

int _vsnwprintf_s(char16_t* buffer, size_t sizeOfBuffer, size_t count, const char16_t* format, va_list args)
{
    return FormatLimited(buffer, sizeOfBuffer, count, format, args);
}

int _snwprintf_s(char16_t* buffer, size_t sizeOfBuffer, size_t count, const char16_t* format, ...)
{
    FORWARD_ARGUMENTS(FormatLimited(buffer, sizeOfBuffer, count, format, args));
}

int vswprintf_s(char16_t* buffer, size_t sizeOfBuffer, const char16_t* format, va_list args)
{
    return FormatWhole(buffer, sizeOfBuffer, format, args);
}

int swprintf_s(char16_t* buffer, size_t sizeOfBuffer, const char16_t* format, ...)
{
    FORWARD_ARGUMENTS(FormatWhole(buffer, sizeOfBuffer, format, args));
}

int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    return FormatLegacy(buffer, count, format, args);
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    FORWARD_ARGUMENTS(FormatLegacy(buffer, count, format, args));
}

int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    return FormatIso(buffer, count, format, args);
}

int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    FORWARD_ARGUMENTS(FormatIso(buffer, count, format, args));
}

int _vscwprintf(const char16_t* format, va_list args)
{
    return FormatCount(format, args);
}

int _scwprintf(const char16_t* format, ...)
{
    FORWARD_ARGUMENTS(FormatCount(format, args));
}

int _vsnprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, va_list args)
{
    return FormatLimited(buffer, sizeOfBuffer, count, format, args);
}

int _snprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, ...)
{
    FORWARD_ARGUMENTS(FormatLimited(buffer, sizeOfBuffer, count, format, args));
}

int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args)
{
    return FormatWhole(buffer, sizeOfBuffer, format, args);
}

int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...)
{
    FORWARD_ARGUMENTS(FormatWhole(buffer, sizeOfBuffer, format, args));
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args)
{
    return FormatLegacy(buffer, count, format, args);
}

int _snprintf(char* buffer, size_t count, const char* format, ...)
{
    FORWARD_ARGUMENTS(FormatLegacy(buffer, count, format, args));
}

int _vscprintf(const char* format, va_list args)
{
    return FormatCount(format, args);
}

int _scprintf(const char* format, ...)
{
    FORWARD_ARGUMENTS(FormatCount(format, args));
}
