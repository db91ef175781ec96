// For tests: an owned HKEY and short forms of the common registry calls.
#pragma once

#include <sddl.h>
#include <winreg.h>

#include "winsim/unique_handle.h"

#include <string>
#include <vector>

namespace rxtest
{
using Key = winsim::UniqueKey;

inline LSTATUS Create(HKEY root, const std::u16string& path, Key& key, REGSAM sam = KEY_ALL_ACCESS,
                      DWORD* disposition = nullptr)
{
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, sam, nullptr, key.Out(), disposition);
}

inline LSTATUS Open(HKEY root, const std::u16string& path, Key& key, REGSAM sam = KEY_ALL_ACCESS)
{
    return RegOpenKeyExW(root, path.c_str(), 0, sam, key.Out());
}

inline LSTATUS SetBytes(HKEY key, const std::u16string& name, DWORD type, const std::string& bytes)
{
    return RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

inline LSTATUS SetString(HKEY key, const std::u16string& name, const std::u16string& text)
{
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
}

inline LSTATUS SetDword(HKEY key, const std::u16string& name, DWORD value)
{
    return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The value's bytes and type; the code of the query in rc.
inline std::string Get(HKEY key, const std::u16string& name, DWORD* type = nullptr, LSTATUS* rc = nullptr)
{
    DWORD size = 0;
    LSTATUS r = RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size);
    std::string data(size, '\0');
    if (r == ERROR_SUCCESS)
        r = RegQueryValueExW(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc)
        *rc = r;
    return r == ERROR_SUCCESS ? data.substr(0, size) : std::string();
}

// Every name an enumeration gives, from index 0 to its first failure.
template <class Enumerate> std::vector<std::u16string> Names(Enumerate enumerate)
{
    std::vector<std::u16string> names;
    WCHAR buffer[256];
    for (DWORD i = 0;; ++i)
    {
        DWORD size = 256;
        if (enumerate(i, buffer, &size) != ERROR_SUCCESS)
            return names;
        names.emplace_back(buffer, size);
    }
}

inline std::vector<std::u16string> SubkeyNames(HKEY key)
{
    return Names([key](DWORD i, LPWSTR name, LPDWORD size)
                 { return RegEnumKeyExW(key, i, name, size, nullptr, nullptr, nullptr, nullptr); });
}

inline std::vector<std::u16string> ValueNames(HKEY key)
{
    return Names([key](DWORD i, LPWSTR name, LPDWORD size)
                 { return RegEnumValueW(key, i, name, size, nullptr, nullptr, nullptr, nullptr); });
}

inline std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Short forms on a path: the key is created (Put...) or opened (the others) for the one call
// and closed after it.
inline LSTATUS PutBytes(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type,
                        const std::string& bytes)
{
    Key key;
    LSTATUS rc = Create(root, path, key, KEY_SET_VALUE);
    return rc != ERROR_SUCCESS ? rc : SetBytes(key.Get(), name, type, bytes);
}

inline LSTATUS PutDword(HKEY root, const std::u16string& path, const std::u16string& name, DWORD value)
{
    return PutBytes(root, path, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

// A text with its terminating null, REG_SZ unless told.
inline LSTATUS PutString(HKEY root, const std::u16string& path, const std::u16string& name,
                         const std::u16string& text, DWORD type = REG_SZ)
{
    return PutBytes(root, path, name, type, Utf16Bytes(text + u'\0'));
}

// The value's bytes and type, as Get gives them; the code of the open or the query in rc.
inline std::string GetAt(HKEY root, const std::u16string& path, const std::u16string& name, DWORD* type = nullptr,
                         LSTATUS* rc = nullptr)
{
    Key key;
    LSTATUS r = Open(root, path, key, KEY_QUERY_VALUE);
    if (r != ERROR_SUCCESS)
    {
        if (rc)
            *rc = r;
        return std::string();
    }
    return Get(key.Get(), name, type, rc);
}

inline bool Exists(HKEY root, const std::u16string& path)
{
    Key key;
    return Open(root, path, key, KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

// Deletes the key with everything below it, whatever their DACLs deny: each is first given a
// DACL that grants everyone everything (its owner may always change the DACL). A missing key
// is no error.
inline void RemoveTree(HKEY root, const std::u16string& path)
{
    Key key;
    if (Open(root, path, key, WRITE_DAC) != ERROR_SUCCESS)
        return;
    PSECURITY_DESCRIPTOR open = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;KA;;;WD)", SDDL_REVISION_1, &open, nullptr))
    {
        RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, open);
        LocalFree(open);
    }
    if (Open(root, path, key, KEY_READ) == ERROR_SUCCESS)
        for (const auto& name : SubkeyNames(key.Get()))
            RemoveTree(root, path + u"\\" + name);
    key.Reset();
    RegDeleteKeyW(root, path.c_str());
}
} // namespace rxtest
