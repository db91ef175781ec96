// Text to number for UTF-16 text, with the ranges of Windows types (`long` is 32 bits).
#include <wcrt.h>

#include <cerrno>

namespace
{
struct Parsed
{
    bool negative = false;
    bool overflow = false; // the magnitude exceeds `limit`
    uint64_t magnitude = 0;
};

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// Reads white space, a sign, a prefix and the digits; the magnitude saturates above limit.
Parsed Parse(const char16_t* str, char16_t** endPtr, int radix, uint64_t limit)
{
    Parsed result;
    if (endPtr)
        *endPtr = const_cast<char16_t*>(str);
    if (!str || radix < 0 || radix == 1 || radix > 36)
    {
        errno = EINVAL;
        return result;
    }
    const char16_t* p = str;
    while (iswspace(*p))
        ++p;
    if (*p == u'-' || *p == u'+')
        result.negative = *p++ == u'-';
    if ((radix == 0 || radix == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16)
    {
        p += 2;
        radix = 16;
    }
    else if (radix == 0)
    {
        radix = p[0] == u'0' ? 8 : 10;
    }
    const char16_t* digits = p;
    for (; DigitValue(*p) < radix; ++p)
    {
        uint64_t digit = static_cast<uint64_t>(DigitValue(*p));
        if (result.magnitude > (limit - digit) / static_cast<uint64_t>(radix))
            result.overflow = true;
        else
            result.magnitude = result.magnitude * radix + digit;
    }
    if (p != digits && endPtr)
        *endPtr = const_cast<char16_t*>(p);
    return result;
}

// An unsigned conversion: the magnitude up to max, negated in the type's arithmetic.
uint64_t ToUnsigned(const Parsed& parsed, uint64_t max)
{
    if (parsed.overflow)
    {
        errno = ERANGE;
        return max;
    }
    return parsed.negative ? (0 - parsed.magnitude) & max : parsed.magnitude;
}

// A signed conversion: max for positive, -max-1 for negative overflow.
int64_t ToSigned(const Parsed& parsed, int64_t max)
{
    uint64_t limit = parsed.negative ? static_cast<uint64_t>(max) + 1 : static_cast<uint64_t>(max);
    if (parsed.overflow || parsed.magnitude > limit)
    {
        errno = ERANGE;
        return parsed.negative ? -max - 1 : max;
    }
    return parsed.negative ? static_cast<int64_t>(0 - parsed.magnitude) : static_cast<int64_t>(parsed.magnitude);
}

constexpr uint64_t kU32 = 0xFFFFFFFFull;
constexpr uint64_t kU64 = ~0ull;
constexpr int64_t kI32 = 0x7FFFFFFF;
constexpr int64_t kI64 = 0x7FFFFFFFFFFFFFFF;
} // namespace

ULONG wcstoul(const char16_t* str, char16_t** endPtr, int radix)
{
    return static_cast<ULONG>(ToUnsigned(Parse(str, endPtr, radix, kU32), kU32));
}

LONG wcstol(const char16_t* str, char16_t** endPtr, int radix)
{
    return static_cast<LONG>(ToSigned(Parse(str, endPtr, radix, kU32), kI32));
}

uint64_t _wcstoui64(const char16_t* str, char16_t** endPtr, int radix)
{
    return ToUnsigned(Parse(str, endPtr, radix, kU64), kU64);
}

int64_t _wcstoi64(const char16_t* str, char16_t** endPtr, int radix)
{
    return ToSigned(Parse(str, endPtr, radix, kU64), kI64);
}

uint64_t wcstoull(const char16_t* str, char16_t** endPtr, int radix)
{
    return _wcstoui64(str, endPtr, radix);
}

int64_t wcstoll(const char16_t* str, char16_t** endPtr, int radix)
{
    return _wcstoi64(str, endPtr, radix);
}

int _wtoi(const char16_t* str)
{
    return static_cast<int>(wcstol(str, nullptr, 10));
}

LONG _wtol(const char16_t* str)
{
    return wcstol(str, nullptr, 10);
}

int64_t _wtoi64(const char16_t* str)
{
    return _wcstoi64(str, nullptr, 10);
}
