// The printf engine: one parser and one set of conversions for wide and narrow output, with
// the Microsoft rules for sizes and string types.
#include "crt/printf_engine.h"

#include "core/text.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace winsim::crt
{
namespace
{
// Where the text goes: the first `capacity` units land in the buffer, the rest is counted.
template <class Char> class Sink
{
public:
    Sink(Char* out, size_t capacity) : out_(out), capacity_(out ? capacity : 0) {}

    void Put(Char c)
    {
        if (length_ < capacity_)
            out_[length_] = c;
        ++length_;
    }

    void Repeat(Char c, size_t count)
    {
        size_t fit = Room() < count ? Room() : count;
        for (size_t i = 0; i < fit; ++i)
            out_[length_ + i] = c;
        length_ += count;
    }

    // Units of the same encoding, or ASCII digits and signs from a narrow buffer.
    template <class Src> void Append(const Src* text, size_t count)
    {
        size_t fit = Room() < count ? Room() : count;
        for (size_t i = 0; i < fit; ++i)
            out_[length_ + i] = static_cast<Char>(text[i]);
        length_ += count;
    }

    size_t Length() const { return length_; }

private:
    size_t Room() const { return length_ < capacity_ ? capacity_ - length_ : 0; }

    Char* out_;
    size_t capacity_;
    size_t length_ = 0;
};

// The caller's arguments, copied so that the caller's list stays untouched.
struct Arguments
{
    va_list list;
};

enum class Size
{
    Default, // int, double; %s of the function's own width
    Byte,    // hh
    Short,   // h: also the narrow string and character
    Long,    // l: 32-bit integers; the wide string and character
    Wide,    // w: the wide string and character
    Int64,   // ll, I64, j
    Pointer, // I, z, t
};

struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::Default;
};

template <class Char> bool Is(Char c, char ascii)
{
    return c == static_cast<Char>(ascii);
}

template <class Char> bool IsConversion(Char c)
{
    for (char known : std::string_view("diouxXpcCsSeEfFgGaAn"))
        if (Is(c, known))
            return true;
    return false;
}

// Reads a decimal number of the format; false when it exceeds the range of int.
template <class Char> bool ReadNumber(const Char*& p, int& value)
{
    long long n = 0;
    while (*p >= Char('0') && *p <= Char('9'))
    {
        n = n * 10 + (*p - Char('0'));
        if (n > INT_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(n);
    return true;
}

// Flags, width, precision and size of one conversion; false for a malformed one.
template <class Char> bool ReadSpec(const Char*& p, Arguments& args, Spec& spec)
{
    for (;; ++p)
    {
        if (Is(*p, '-'))
            spec.left = true;
        else if (Is(*p, '+'))
            spec.plus = true;
        else if (Is(*p, ' '))
            spec.space = true;
        else if (Is(*p, '#'))
            spec.alternate = true;
        else if (Is(*p, '0'))
            spec.zero = true;
        else
            break;
    }
    if (Is(*p, '*'))
    {
        ++p;
        int width = va_arg(args.list, int);
        if (width < 0)
        {
            spec.left = true;
            width = width == INT_MIN ? INT_MAX : -width;
        }
        spec.width = width;
    }
    else if (!ReadNumber(p, spec.width))
    {
        return false;
    }
    if (Is(*p, '.'))
    {
        ++p;
        if (Is(*p, '*'))
        {
            ++p;
            int precision = va_arg(args.list, int);
            spec.precision = precision < 0 ? -1 : precision;
        }
        else if (!ReadNumber(p, spec.precision))
        {
            return false;
        }
    }
    // The old far and near prefixes say nothing about the argument; F alone is a conversion.
    if (Is(*p, 'N') || (Is(*p, 'F') && IsConversion(p[1])))
        ++p;
    if (Is(*p, 'h'))
    {
        ++p;
        spec.size = Size::Short;
        if (Is(*p, 'h'))
        {
            ++p;
            spec.size = Size::Byte;
        }
    }
    else if (Is(*p, 'l'))
    {
        ++p;
        spec.size = Size::Long;
        if (Is(*p, 'l'))
        {
            ++p;
            spec.size = Size::Int64;
        }
    }
    else if (Is(*p, 'w'))
    {
        ++p;
        spec.size = Size::Wide;
    }
    else if (Is(*p, 'L'))
    {
        ++p; // long double is double on Windows
    }
    else if (Is(*p, 'j'))
    {
        ++p;
        spec.size = Size::Int64;
    }
    else if (Is(*p, 'z') || Is(*p, 't'))
    {
        ++p;
        spec.size = Size::Pointer;
    }
    else if (Is(*p, 'I'))
    {
        ++p;
        if (Is(p[0], '6') && Is(p[1], '4'))
        {
            p += 2;
            spec.size = Size::Int64;
        }
        else if (Is(p[0], '3') && Is(p[1], '2'))
        {
            p += 2;
            spec.size = Size::Default;
        }
        else
        {
            spec.size = Size::Pointer;
        }
    }
    return true;
}

// Spaces around a field of `length` units, as the width and the `-` flag ask.
template <class Char> size_t PadBefore(Sink<Char>& sink, const Spec& spec, size_t length)
{
    size_t pad = static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.left)
    {
        sink.Repeat(Char(' '), pad);
        return 0;
    }
    return pad;
}

template <class Char> void PutInteger(Sink<Char>& sink, const Spec& spec, uint64_t magnitude, bool negative,
                                      bool isSigned, unsigned base, bool upper)
{
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    const char* table = upper ? kUpper : kLower;
    char digits[24];
    size_t count = 0;
    bool zeroValue = magnitude == 0;
    if (!(zeroValue && spec.precision == 0))
    {
        char* end = digits + sizeof digits;
        do
        {
            *--end = table[magnitude % base];
            magnitude /= base;
        } while (magnitude);
        count = static_cast<size_t>(digits + sizeof digits - end);
    }
    const char* first = digits + sizeof digits - count;

    char prefix[2];
    size_t prefixLength = 0;
    if (isSigned)
    {
        if (negative)
            prefix[prefixLength++] = '-';
        else if (spec.plus)
            prefix[prefixLength++] = '+';
        else if (spec.space)
            prefix[prefixLength++] = ' ';
    }
    else if (spec.alternate && base == 16 && !zeroValue)
    {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }
    size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > count ? spec.precision - count : 0;
    if (spec.alternate && base == 8 && zeros == 0 && (count == 0 || first[0] != '0'))
        zeros = 1;

    size_t length = prefixLength + zeros + count;
    if (!spec.left && spec.zero && spec.precision < 0 && static_cast<size_t>(spec.width) > length)
    {
        zeros += spec.width - length;
        length = spec.width;
    }
    size_t after = PadBefore(sink, spec, length);
    sink.Append(prefix, prefixLength);
    sink.Repeat(Char('0'), zeros);
    sink.Append(first, count);
    sink.Repeat(Char(' '), after);
}

// Text padded to the width; the 0 flag fills a right-aligned field with zeros.
template <class Char> void PutUnits(Sink<Char>& sink, const Spec& spec, const Char* text, size_t length)
{
    size_t zeros = spec.zero && !spec.left && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    sink.Repeat(Char('0'), zeros);
    size_t after = PadBefore(sink, spec, length + zeros);
    sink.Append(text, length);
    sink.Repeat(Char(' '), after);
}

// The address sanitizer takes a read of bytes around a string for a read out of bounds.
#if defined(__SANITIZE_ADDRESS__)
#define WINSIM_SCAN_BY_UNIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WINSIM_SCAN_BY_UNIT 1
#endif
#endif

// The units of a wide string before its NUL. Sixteen bytes at a time from aligned addresses:
// such a read never crosses into another page, so the bytes it takes beside the string are
// always there to read; under the address sanitizer, one unit at a time.
size_t WideLength(const char16_t* text)
{
#if defined(__SSE2__) && !defined(WINSIM_SCAN_BY_UNIT)
    const auto address = reinterpret_cast<uintptr_t>(text);
    if (address % alignof(char16_t) == 0)
    {
        const __m128i zero = _mm_setzero_si128();
        const auto* block = reinterpret_cast<const __m128i*>(address & ~uintptr_t{15});
        // Two bits for each NUL unit; those of the bytes before the string are dropped.
        unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)));
        nuls &= ~0u << (address & 15);
        while (nuls == 0)
            nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(++block), zero)));
        const auto end = reinterpret_cast<uintptr_t>(block) + static_cast<unsigned>(__builtin_ctz(nuls));
        return (end - address) / sizeof(char16_t);
    }
#endif
    return std::char_traits<char16_t>::length(text);
}

template <class S> size_t BoundedLength(const S* text, int precision)
{
    if (precision < 0)
    {
        if constexpr (std::is_same_v<S, char16_t>)
            return WideLength(text);
        else
            return std::strlen(text);
    }
    const size_t limit = static_cast<size_t>(precision);
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

// A string argument in the other encoding than the output's.
void PutForeign(Sink<char16_t>& sink, const Spec& spec, const char* text, size_t length)
{
    std::u16string wide = text::FromUtf8(std::string_view(text, length));
    PutUnits(sink, spec, wide.data(), wide.size());
}

void PutForeign(Sink<char>& sink, const Spec& spec, const char16_t* text, size_t length)
{
    std::string narrow = text::ToUtf8(std::u16string_view(text, length));
    PutUnits(sink, spec, narrow.data(), narrow.size());
}

template <class Char, class S> void PutString(Sink<Char>& sink, const Spec& spec, const S* text)
{
    static const S kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!text)
        text = kNull;
    size_t length = BoundedLength(text, spec.precision);
    if constexpr (std::is_same_v<Char, S>)
        PutUnits(sink, spec, text, length);
    else
        PutForeign(sink, spec, text, length);
}

// Whether %s / %c of this spec takes a wide argument.
template <class Char> bool TakesWide(Char conversion, Size size)
{
    bool upper = Is(conversion, 'S') || Is(conversion, 'C');
    if (size == Size::Short)
        return false;
    if (size == Size::Long || size == Size::Wide)
        return true;
    // Without a size the lower-case conversion is of the function's own width.
    return std::is_same_v<Char, char16_t> != upper;
}

// One character, which may be NUL, converted when it is of the other width.
template <class Char, class C> void PutOne(Sink<Char>& sink, const Spec& spec, C c)
{
    if constexpr (std::is_same_v<Char, C>)
        PutUnits(sink, spec, &c, 1);
    else
        PutForeign(sink, spec, &c, 1);
}

template <class Char> void PutCharacter(Sink<Char>& sink, const Spec& spec, Char conversion, Arguments& args)
{
    int value = va_arg(args.list, int);
    if (TakesWide(conversion, spec.size))
        PutOne(sink, spec, static_cast<char16_t>(value));
    else
        PutOne(sink, spec, static_cast<char>(value));
}

template <class Char> void PutFloat(Sink<Char>& sink, const Spec& spec, char conversion, Arguments& args)
{
    double value = va_arg(args.list, double);
    char format[16];
    size_t n = 0;
    format[n++] = '%';
    if (spec.left)
        format[n++] = '-';
    if (spec.plus)
        format[n++] = '+';
    if (spec.space)
        format[n++] = ' ';
    if (spec.alternate)
        format[n++] = '#';
    if (spec.zero)
        format[n++] = '0';
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    format[n++] = conversion;
    format[n] = 0;
    int precision = spec.precision < 0 ? (conversion == 'a' || conversion == 'A' ? -1 : 6) : spec.precision;
    char small[128];
    int length = std::snprintf(small, sizeof small, format, spec.width, precision, value);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof small)
    {
        sink.Append(small, static_cast<size_t>(length));
        return;
    }
    std::string large(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, spec.width, precision, value);
    sink.Append(large.data(), static_cast<size_t>(length));
}

// Reads an integer argument of the conversion's size.
uint64_t ReadUnsigned(Arguments& args, Size size)
{
    switch (size)
    {
    case Size::Byte:
        return static_cast<unsigned char>(va_arg(args.list, unsigned));
    case Size::Short:
        return static_cast<uint16_t>(va_arg(args.list, unsigned));
    case Size::Int64:
        return va_arg(args.list, unsigned long long);
    case Size::Pointer:
        return static_cast<uint64_t>(va_arg(args.list, size_t));
    default:
        return va_arg(args.list, unsigned);
    }
}

int64_t ReadSigned(Arguments& args, Size size)
{
    switch (size)
    {
    case Size::Byte:
        return static_cast<signed char>(va_arg(args.list, int));
    case Size::Short:
        return static_cast<int16_t>(va_arg(args.list, int));
    case Size::Int64:
        return va_arg(args.list, long long);
    case Size::Pointer:
        return static_cast<int64_t>(va_arg(args.list, ptrdiff_t));
    default:
        return va_arg(args.list, int);
    }
}

// One conversion after its spec; false for an unknown or refused one.
template <class Char> bool Convert(Sink<Char>& sink, Spec& spec, Char conversion, Arguments& args)
{
    if (static_cast<char32_t>(conversion) > 0x7F)
        return false;
    char c = static_cast<char>(conversion);
    switch (c)
    {
    case 'd':
    case 'i': {
        int64_t value = ReadSigned(args, spec.size);
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        PutInteger(sink, spec, magnitude, value < 0, true, 10, false);
        return true;
    }
    case 'u':
        PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 10, false);
        return true;
    case 'o':
        PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 8, false);
        return true;
    case 'x':
    case 'X':
        PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 16, c == 'X');
        return true;
    case 'p':
        spec.precision = 16;
        PutInteger(sink, spec, reinterpret_cast<uintptr_t>(va_arg(args.list, void*)), false, false, 16, true);
        return true;
    case 'c':
    case 'C':
        PutCharacter(sink, spec, conversion, args);
        return true;
    case 's':
    case 'S':
        if (TakesWide(conversion, spec.size))
            PutString(sink, spec, va_arg(args.list, const char16_t*));
        else
            PutString(sink, spec, va_arg(args.list, const char*));
        return true;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        PutFloat(sink, spec, c, args);
        return true;
    default:
        return false; // includes %n, which Windows refuses
    }
}

template <class Char> ptrdiff_t Run(Char* out, size_t capacity, const Char* format, va_list list)
{
    Sink<Char> sink(out, capacity);
    Arguments args;
    va_copy(args.list, list);
    bool ok = true;
    const Char* p = format;
    while (ok && *p)
    {
        if (!Is(*p, '%'))
        {
            const Char* run = p;
            while (*p && !Is(*p, '%'))
                ++p;
            sink.Append(run, static_cast<size_t>(p - run));
            continue;
        }
        ++p;
        if (Is(*p, '%'))
        {
            sink.Put(Char('%'));
            ++p;
            continue;
        }
        Spec spec;
        ok = ReadSpec(p, args, spec) && *p && Convert(sink, spec, *p, args);
        if (ok)
            ++p;
    }
    va_end(args.list);
    if (!ok || sink.Length() > static_cast<size_t>(PTRDIFF_MAX))
        return -1;
    return static_cast<ptrdiff_t>(sink.Length());
}
} // namespace

ptrdiff_t FormatText(char16_t* out, size_t capacity, const char16_t* format, va_list args)
{
    return Run(out, capacity, format, args);
}

ptrdiff_t FormatText(char* out, size_t capacity, const char* format, va_list args)
{
    return Run(out, capacity, format, args);
}
} // namespace winsim::crt
