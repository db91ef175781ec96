// What the firewall tests share: registry values read and written on the test's machine,
// the stand-ins' list settings, and the stand-ins' journal entries.
#pragma once

#include <winsim/machine.h>

#include <windows.h>

#include <cstdio>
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
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(opened, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(char16_t)));
    RegCloseKey(opened);
}

inline void SetDword(const std::u16string& key, const char16_t* name, DWORD value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(opened);
}

inline void SetText(const std::u16string& key, const char16_t* name, const std::u16string& text,
                    DWORD type = REG_SZ)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(opened, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(opened);
}

inline void DeleteValue(const std::u16string& key, const char16_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(opened, name);
    RegCloseKey(opened);
}

// A DWORD value of HKLM; nothing when it is missing.
inline std::optional<DWORD> Dword(const std::u16string& key, const char16_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS && type == REG_DWORD ? std::optional<DWORD>(value) : std::nullopt;
}

// A text value of HKLM; nothing when it is missing.
inline std::optional<std::u16string> Text(const std::u16string& key, const char16_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    std::u16string value(1024, u'\0');
    DWORD type = 0, size = static_cast<DWORD>(value.size() * sizeof(char16_t));
    const LONG status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    value.resize(std::char_traits<char16_t>::length(value.c_str()));
    return value;
}

inline bool KeyExists(const std::u16string& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// The journal's entries so far: the mark from which a test reads its own.
inline long long JournalMark()
{
    const auto entries = winsim::journal::ReadAll();
    return entries.empty() ? 0 : entries.back().id;
}

// The texts the source journalled after the mark, in order.
inline std::vector<std::string> Journalled(const std::string& source, long long mark)
{
    std::vector<std::string> texts;
    for (const auto& entry : winsim::journal::ReadAll())
        if (entry.id > mark && entry.source == source)
            texts.push_back(entry.text);
    return texts;
}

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
