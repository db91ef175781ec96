// Number to text (_itow_s and its kin), wide and narrow.
#include <wcrt.h>

#include <cerrno>

namespace
{
// Writes the magnitude in radix, with a minus sign when negative.
template <class Char> errno_t Write(uint64_t magnitude, bool negative, Char* buffer, size_t size, int radix)
{
    if (!buffer || size == 0)
        return EINVAL;
    if (radix < 2 || radix > 36)
    {
        buffer[0] = 0;
        return EINVAL;
    }
    char digits[65];
    size_t n = 0;
    do
    {
        unsigned digit = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude);
    size_t need = n + (negative ? 1 : 0) + 1;
    if (need > size)
    {
        buffer[0] = 0;
        return ERANGE;
    }
    size_t at = 0;
    if (negative)
        buffer[at++] = Char('-');
    while (n)
        buffer[at++] = static_cast<Char>(digits[--n]);
    buffer[at] = 0;
    return 0;
}

// A signed value: a sign in radix 10, the two's complement of `bits` bits elsewhere.
template <class Char> errno_t WriteSigned(int64_t value, unsigned bits, Char* buffer, size_t size, int radix)
{
    if (radix == 10 && value < 0)
        return Write(0 - static_cast<uint64_t>(value), true, buffer, size, radix);
    uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    return Write(static_cast<uint64_t>(value) & mask, false, buffer, size, radix);
}
} // namespace

errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix)
{
    return WriteSigned(value, 32, buffer, size, radix);
}

errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix)
{
    return WriteSigned(value, 32, buffer, size, radix);
}

errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix)
{
    return Write(value, false, buffer, size, radix);
}

errno_t _i64tow_s(int64_t value, char16_t* buffer, size_t size, int radix)
{
    return WriteSigned(value, 64, buffer, size, radix);
}

errno_t _ui64tow_s(uint64_t value, char16_t* buffer, size_t size, int radix)
{
    return Write(value, false, buffer, size, radix);
}

errno_t _itoa_s(int value, char* buffer, size_t size, int radix)
{
    return WriteSigned(value, 32, buffer, size, radix);
}

errno_t _ultoa_s(ULONG value, char* buffer, size_t size, int radix)
{
    return Write(value, false, buffer, size, radix);
}

errno_t _i64toa_s(int64_t value, char* buffer, size_t size, int radix)
{
    return WriteSigned(value, 64, buffer, size, radix);
}

errno_t _ui64toa_s(uint64_t value, char* buffer, size_t size, int radix)
{
    return Write(value, false, buffer, size, radix);
}
