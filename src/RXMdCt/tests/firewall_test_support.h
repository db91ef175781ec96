// What the firewall tests share: registry values read and written on the test's machine,
// the stand-ins' list settings, and the stand-ins' journal entries.
#pragma once

#include <windows.h>

#include "machine_journal.h"
#include "registry_test_support.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace firewall_test
{
inline std::u16string StandinKey(const std::string& fileName)
{
    return u"Software\\WinSim\\Standins\\" + std::u16string(fileName.begin(), fileName.end());
}

// A REG_MULTI_SZ value of HKLM; an empty list writes an empty list.
inline void SetList(const std::u16string& key, const char16_t* name, const std::vector<std::u16string>& texts)
{
    std::u16string data;
    for (const auto& text : texts)
        data += text + u'\0';
    data += u'\0';
    rxtest::PutBytes(HKEY_LOCAL_MACHINE, key, name, REG_MULTI_SZ, rxtest::Utf16Bytes(data));
}

inline void SetDword(const std::u16string& key, const char16_t* name, DWORD value)
{
    rxtest::PutDword(HKEY_LOCAL_MACHINE, key, name, value);
}

inline void SetText(const std::u16string& key, const char16_t* name, const std::u16string& text,
                    DWORD type = REG_SZ)
{
    rxtest::PutString(HKEY_LOCAL_MACHINE, key, name, text, type);
}

inline void DeleteValue(const std::u16string& key, const char16_t* name)
{
    rxtest::Key opened;
    if (rxtest::Open(HKEY_LOCAL_MACHINE, key, opened, KEY_SET_VALUE) == ERROR_SUCCESS)
        RegDeleteValueW(opened.Get(), name);
}

// A DWORD value of HKLM; nothing when it is missing.
inline std::optional<DWORD> Dword(const std::u16string& key, const char16_t* name)
{
    DWORD type = 0;
    LSTATUS rc = ERROR_SUCCESS;
    const std::string bytes = rxtest::GetAt(HKEY_LOCAL_MACHINE, key, name, &type, &rc);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || bytes.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// A text value of HKLM, up to its first null; nothing when it is missing.
inline std::optional<std::u16string> Text(const std::u16string& key, const char16_t* name)
{
    DWORD type = 0;
    LSTATUS rc = ERROR_SUCCESS;
    const std::string bytes = rxtest::GetAt(HKEY_LOCAL_MACHINE, key, name, &type, &rc);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::u16string value(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(value.data(), bytes.data(), value.size() * sizeof(char16_t));
    return value.substr(0, value.find(u'\0'));
}

// The registry type of a value of HKLM; nothing when it is missing.
inline std::optional<DWORD> ValueType(const std::u16string& key, const char16_t* name)
{
    DWORD type = 0;
    LSTATUS rc = ERROR_SUCCESS;
    rxtest::GetAt(HKEY_LOCAL_MACHINE, key, name, &type, &rc);
    return rc == ERROR_SUCCESS ? std::optional<DWORD>(type) : std::nullopt;
}

inline bool KeyExists(const std::u16string& key)
{
    return rxtest::Exists(HKEY_LOCAL_MACHINE, key);
}

using rxtest::JournalMark;
using rxtest::Journalled;

// A result code as the tests print it.
inline std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end()); // ASCII only
}
} // namespace firewall_test
