// GetPrivateProfileStringW, GetPrivateProfileIntW and WritePrivateProfileStringW. The machine
// keeps no cache of ini files: every write reaches the file before the call returns, so the
// flush request has nothing left to do.
#include <winbase.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "files/profile_file.h"

#include <algorithm>
#include <vector>

namespace
{
using winsim::files::ProfileDocument;

// Copies a text into the caller's buffer, truncated to fit with its NUL; the characters copied.
DWORD CopyText(std::u16string_view text, LPWSTR buffer, DWORD size)
{
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Copies names as a list of NUL-terminated texts ended by a second NUL. When the list does not
// fit, the last name is cut, two NULs end the buffer and the result is size - 2.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size)
{
    if (size < 2)
    {
        buffer[0] = 0;
        return 0;
    }
    std::u16string packed;
    for (const auto& name : names)
    {
        packed += name;
        packed += u'\0';
    }
    if (packed.size() + 1 > size)
    {
        std::copy_n(packed.begin(), size - 2, buffer);
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
    }
    std::copy(packed.begin(), packed.end(), buffer);
    buffer[packed.size()] = 0;
    if (packed.empty() && size > 1)
        buffer[1] = 0;
    return static_cast<DWORD>(packed.size());
}

std::u16string_view WithoutTrailingBlanks(const char16_t* text)
{
    std::u16string_view s = text ? std::u16string_view(text) : std::u16string_view();
    while (!s.empty() && s.back() == u' ')
        s.remove_suffix(1);
    return s;
}

// The leading decimal number of a value ("102abc" gives 102), negative numbers wrapping as UINT.
UINT ParseNumber(std::u16string_view value)
{
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        number = number * 10 + static_cast<uint32_t>(value[i] - u'0');
    return negative ? 0u - number : number;
}
} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    ProfileDocument document;
    DWORD error = winsim::files::ReadProfile(winsim::files::ProfilePath(lpFileName), document);
    if (!lpAppName || !lpKeyName)
    {
        SetLastError(error);
        return CopyList(lpAppName ? document.Keys(lpAppName) : document.Sections(), lpReturnedString, nSize);
    }
    auto value = document.Value(lpAppName, lpKeyName);
    // A file that could not be read says why; a value that is not there, that it is missing.
    SetLastError(value ? ERROR_SUCCESS : error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    return CopyText(value ? std::u16string_view(*value) : WithoutTrailingBlanks(lpDefault), lpReturnedString, nSize);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName)
{
    ProfileDocument document;
    winsim::files::ReadProfile(winsim::files::ProfilePath(lpFileName), document);
    if (!lpAppName || !lpKeyName)
    {
        // What the string function would give: the list of sections or keys, read as a number.
        auto names = lpAppName ? document.Keys(lpAppName) : document.Sections();
        return names.empty() ? static_cast<UINT>(nDefault) : ParseNumber(names.front());
    }
    auto value = document.Value(lpAppName, lpKeyName);
    return value ? ParseNumber(*value) : static_cast<UINT>(nDefault);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName)
{
    if (!lpAppName && !lpKeyName && !lpString)
    {
        // The flush request: Windows answers it with FALSE whatever the flush gave.
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (!lpAppName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string path = winsim::files::ProfilePath(lpFileName);
    DWORD error;
    if (!lpKeyName)
        error = winsim::files::UpdateProfile(path, false,
                                             [&](ProfileDocument& d) { return d.DeleteSection(lpAppName); });
    else if (!lpString)
        error = winsim::files::UpdateProfile(path, false,
                                             [&](ProfileDocument& d) { return d.DeleteKey(lpAppName, lpKeyName); });
    else
        error = winsim::files::UpdateProfile(path, true, [&](ProfileDocument& d) {
            d.Set(lpAppName, lpKeyName, lpString);
            return true;
        });
    if (error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", GetPrivateProfileStringW);
WINSIM_EXPORT("kernel32.dll", GetPrivateProfileIntW);
WINSIM_EXPORT("kernel32.dll", WritePrivateProfileStringW);
