// Length, comparison and search of UTF-16 strings.
#include <wcrt.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace
{
char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// <0, 0, >0 over at most count units, each unit passed through fold first.
template <class Char, class Fold> int Compare(const Char* a, const Char* b, size_t count, Fold fold)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Compared as unsigned units, as the run-time library does.
        auto x = static_cast<std::make_unsigned_t<Char>>(fold(a[i]));
        auto y = static_cast<std::make_unsigned_t<Char>>(fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

template <class Char> Char Same(Char c)
{
    return c;
}

bool InSet(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
    {
        if (*set == c)
            return true;
    }
    return false;
}
} // namespace

size_t wcslen(const char16_t* str)
{
    size_t n = 0;
    while (str[n])
        ++n;
    return n;
}

size_t wcsnlen(const char16_t* str, size_t numberOfElements)
{
    size_t n = 0;
    while (n < numberOfElements && str[n])
        ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    return Compare(a, b, SIZE_MAX, Same<char16_t>);
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t count)
{
    return Compare(a, b, count, Same<char16_t>);
}

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    return Compare(a, b, SIZE_MAX, [](char16_t c) { return FoldAscii(c); });
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    return Compare(a, b, count, [](char16_t c) { return FoldAscii(c); });
}

int _stricmp(const char* a, const char* b)
{
    return Compare(a, b, SIZE_MAX, [](char c) { return FoldAscii(c); });
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    return Compare(a, b, count, [](char c) { return FoldAscii(c); });
}

const char16_t* wcschr(const char16_t* str, char16_t c)
{
    for (;; ++str)
    {
        if (*str == c)
            return str;
        if (!*str)
            return nullptr;
    }
}

char16_t* wcschr(char16_t* str, char16_t c)
{
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(str), c));
}

const char16_t* wcsrchr(const char16_t* str, char16_t c)
{
    const char16_t* found = nullptr;
    for (;; ++str)
    {
        if (*str == c)
            found = str;
        if (!*str)
            return found;
    }
}

char16_t* wcsrchr(char16_t* str, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(str), c));
}

const char16_t* wcsstr(const char16_t* str, const char16_t* search)
{
    size_t n = wcslen(search);
    for (; *str; ++str)
    {
        if (wcsncmp(str, search, n) == 0)
            return str;
    }
    return n == 0 ? str : nullptr;
}

char16_t* wcsstr(char16_t* str, const char16_t* search)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(str), search));
}

const char16_t* wcspbrk(const char16_t* str, const char16_t* set)
{
    for (; *str; ++str)
    {
        if (InSet(*str, set))
            return str;
    }
    return nullptr;
}

char16_t* wcspbrk(char16_t* str, const char16_t* set)
{
    return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(str), set));
}

size_t wcsspn(const char16_t* str, const char16_t* set)
{
    size_t n = 0;
    while (str[n] && InSet(str[n], set))
        ++n;
    return n;
}

size_t wcscspn(const char16_t* str, const char16_t* set)
{
    size_t n = 0;
    while (str[n] && !InSet(str[n], set))
        ++n;
    return n;
}

char16_t* _wcsdup(const char16_t* str)
{
    if (!str)
        return nullptr;
    size_t bytes = (wcslen(str) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, str, bytes);
    return copy;
}

char16_t* wmemcpy(char16_t* dest, const char16_t* src, size_t count)
{
    if (count)
        std::memcpy(dest, src, count * sizeof(char16_t));
    return dest;
}

char16_t* wmemmove(char16_t* dest, const char16_t* src, size_t count)
{
    if (count)
        std::memmove(dest, src, count * sizeof(char16_t));
    return dest;
}

char16_t* wmemset(char16_t* dest, char16_t c, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        dest[i] = c;
    return dest;
}

int wmemcmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
