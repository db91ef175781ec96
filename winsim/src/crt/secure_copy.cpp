// The secure copy, append and case functions of the run-time library, wide and narrow: one
// template per rule. Failures return EINVAL or ERANGE (and empty the destination where it is
// usable) instead of stopping the program.
#include <wcrt.h>

#include <cerrno>

namespace
{
template <class Char> size_t Length(const Char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Copies at most count units of src (all of it for SIZE_MAX) behind dest[at]; with
// truncate, as many as fit.
template <class Char>
errno_t CopyAt(Char* dest, size_t size, size_t at, const Char* src, size_t count, bool truncate)
{
    size_t room = size - at - 1;
    size_t n = 0;
    while (n < count && src[n] && n < room)
    {
        dest[at + n] = src[n];
        ++n;
    }
    bool more = n < count && src[n];
    if (more && !truncate)
    {
        dest[0] = 0;
        return ERANGE;
    }
    dest[at + n] = 0;
    return more ? STRUNCATE : 0;
}

template <class Char> errno_t Copy(Char* dest, size_t size, const Char* src, size_t count)
{
    if (count == 0 && !dest && size == 0)
        return 0;
    if (!dest || size == 0)
        return EINVAL;
    if (count == 0)
    {
        dest[0] = 0;
        return 0;
    }
    if (!src)
    {
        dest[0] = 0;
        return EINVAL;
    }
    return CopyAt(dest, size, 0, src, count, count == _TRUNCATE);
}

template <class Char> errno_t Append(Char* dest, size_t size, const Char* src, size_t count)
{
    if (count == 0 && !dest && size == 0)
        return 0;
    if (!dest || size == 0)
        return EINVAL;
    if (!src && count != 0)
    {
        dest[0] = 0;
        return EINVAL;
    }
    size_t at = 0;
    while (at < size && dest[at])
        ++at;
    if (at == size)
    {
        dest[0] = 0; // not terminated within its size
        return EINVAL;
    }
    if (count == 0)
        return 0;
    return CopyAt(dest, size, at, src, count, count == _TRUNCATE);
}

// Changes the case of ASCII letters from `from` to `to` in place.
template <class Char> errno_t ChangeCase(Char* text, size_t size, char from, char to)
{
    if (!text)
        return EINVAL;
    size_t n = 0;
    while (n < size && text[n])
        ++n;
    if (n == size)
    {
        if (size)
            text[0] = 0;
        return EINVAL;
    }
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] >= Char(from) && text[i] <= Char(from + 25))
            text[i] = static_cast<Char>(text[i] - from + to);
    }
    return 0;
}
} // namespace

errno_t wcscpy_s(char16_t* dest, size_t numberOfElements, const char16_t* src)
{
    return Copy(dest, numberOfElements, src, SIZE_MAX - 1);
}

errno_t wcsncpy_s(char16_t* dest, size_t numberOfElements, const char16_t* src, size_t count)
{
    return Copy(dest, numberOfElements, src, count);
}

errno_t wcscat_s(char16_t* dest, size_t numberOfElements, const char16_t* src)
{
    return Append(dest, numberOfElements, src, SIZE_MAX - 1);
}

errno_t wcsncat_s(char16_t* dest, size_t numberOfElements, const char16_t* src, size_t count)
{
    return Append(dest, numberOfElements, src, count);
}

errno_t _wcslwr_s(char16_t* str, size_t numberOfElements)
{
    return ChangeCase(str, numberOfElements, 'A', 'a');
}

errno_t _wcsupr_s(char16_t* str, size_t numberOfElements)
{
    return ChangeCase(str, numberOfElements, 'a', 'A');
}

char16_t* _wcslwr(char16_t* str)
{
    if (str)
        ChangeCase(str, Length(str) + 1, 'A', 'a');
    return str;
}

char16_t* _wcsupr(char16_t* str)
{
    if (str)
        ChangeCase(str, Length(str) + 1, 'a', 'A');
    return str;
}

errno_t strcpy_s(char* dest, size_t numberOfElements, const char* src)
{
    return Copy(dest, numberOfElements, src, SIZE_MAX - 1);
}

errno_t strncpy_s(char* dest, size_t numberOfElements, const char* src, size_t count)
{
    return Copy(dest, numberOfElements, src, count);
}

errno_t strcat_s(char* dest, size_t numberOfElements, const char* src)
{
    return Append(dest, numberOfElements, src, SIZE_MAX - 1);
}

errno_t strncat_s(char* dest, size_t numberOfElements, const char* src, size_t count)
{
    return Append(dest, numberOfElements, src, count);
}

errno_t _strlwr_s(char* str, size_t numberOfElements)
{
    return ChangeCase(str, numberOfElements, 'A', 'a');
}

errno_t _strupr_s(char* str, size_t numberOfElements)
{
    return ChangeCase(str, numberOfElements, 'a', 'A');
}
