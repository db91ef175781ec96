// Classes of UTF-16 units, as the run-time library of Windows answers them for any locale:
// ASCII and Latin-1 by their Unicode category, the common white space and controls beyond.
#include <wcrt.h>

namespace
{
bool IsLatinLetter(char16_t c)
{
    return (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0xAA || c == 0xB5 || c == 0xBA;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
} // namespace

int iswspace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

int iswdigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int iswxdigit(char16_t c)
{
    return iswdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int iswupper(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

int iswlower(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xAA || c == 0xB5 ||
           c == 0xBA;
}

int iswalpha(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (c < 0x100)
        return IsLatinLetter(c);
    // Beyond Latin-1: everything but punctuation blocks, controls and surrogates counts.
    return !iswspace(c) && !iswpunct(c) && !iswcntrl(c) && !IsSurrogate(c) && c != 0xFFFE && c != 0xFFFF;
}

int iswalnum(char16_t c)
{
    return iswalpha(c) || iswdigit(c);
}

int iswcntrl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

int iswpunct(char16_t c)
{
    if (c < 0x80)
        return c > 0x20 && c < 0x7F && !iswalnum(c);
    if (c < 0x100)
        return c > 0xA0 && !IsLatinLetter(c);
    return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
           (c >= 0xFF01 && c <= 0xFF0F);
}

int iswprint(char16_t c)
{
    return !iswcntrl(c) && !IsSurrogate(c) && c != 0xFFFE && c != 0xFFFF;
}

char16_t towlower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

char16_t towupper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
