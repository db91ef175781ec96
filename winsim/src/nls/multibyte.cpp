// MultiByteToWideChar and WideCharToMultiByte. Every code page the machine knows is UTF-8, so
// one conversion serves them all; they differ only in the flags they accept.
#include <stringapiset.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/text.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

using winsim::Fail;

namespace
{
bool IsKnownCodePage(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP;
}

// Flags a code page accepts: CP_UTF8 only the error flag; the ANSI pages also the
// composition flags, which change nothing for UTF-8.
bool FlagsAllowed(UINT codePage, DWORD flags, DWORD errorFlag, DWORD compositionFlags)
{
    DWORD allowed = errorFlag | (codePage == CP_UTF8 ? 0 : compositionFlags);
    return (flags & ~allowed) == 0;
}

// Hands the converted text to the caller by the sizing rules.
template <class Char> int Deliver(const std::basic_string<Char>& converted, Char* out, int capacity)
{
    if (converted.size() > static_cast<size_t>(INT_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    int length = static_cast<int>(converted.size());
    if (capacity == 0)
        return length;
    if (length > capacity)
    {
        std::memcpy(out, converted.data(), static_cast<size_t>(capacity) * sizeof(Char));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
    return length;
}

// The input as a view: any negative length means a terminated string, terminator included.
template <class Char> std::basic_string_view<Char> Input(const Char* text, int length)
{
    if (length >= 0)
        return {text, static_cast<size_t>(length)};
    return {text, std::char_traits<Char>::length(text) + 1};
}

// The output may overlap the input (the text is converted before it is written) but may not
// start where the input does.
bool SameBuffer(const void* in, const void* out)
{
    return in == out;
}
} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) || !IsKnownCodePage(CodePage))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!FlagsAllowed(CodePage, dwFlags, MB_ERR_INVALID_CHARS, MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS) ||
        ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);
    std::string_view input = Input(lpMultiByteStr, cbMultiByte);
    if (cchWideChar > 0 && SameBuffer(input.data(), lpWideCharStr))
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string converted = winsim::text::FromUtf8(input);
    // Valid UTF-8 is exactly what converts back to the same bytes.
    if ((dwFlags & MB_ERR_INVALID_CHARS) && winsim::text::ToUtf8(converted) != input)
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(converted, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) || !IsKnownCodePage(CodePage) ||
        (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar)))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!FlagsAllowed(CodePage, dwFlags, WC_ERR_INVALID_CHARS,
                      WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS))
        return Fail(ERROR_INVALID_FLAGS);
    std::u16string_view input = Input(lpWideCharStr, cchWideChar);
    if (cbMultiByte > 0 && SameBuffer(input.data(), lpMultiByteStr))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string converted = winsim::text::ToUtf8(input);
    // Valid UTF-16 (no lone surrogate) is exactly what converts back to the same units.
    if ((dwFlags & WC_ERR_INVALID_CHARS) && winsim::text::FromUtf8(converted) != input)
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    // UTF-8 represents every character: the default character is never used.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = FALSE;
    return Deliver(converted, lpMultiByteStr, cbMultiByte);
}

UINT GetACP()
{
    return CP_UTF8;
}

UINT GetOEMCP()
{
    return CP_UTF8;
}

WINSIM_EXPORT("kernel32.dll", MultiByteToWideChar);
WINSIM_EXPORT("kernel32.dll", WideCharToMultiByte);
WINSIM_EXPORT("kernel32.dll", GetACP);
WINSIM_EXPORT("kernel32.dll", GetOEMCP);
