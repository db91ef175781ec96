// The machine's settings, read through the registry functions like any program would.
#include "core/settings.h"

#include <winreg.h>

#include "winsim/unique_handle.h"

#include <cstring>

namespace winsim::settings
{
namespace
{
// An open HKLM\Software\WinSim\<subkey>, closed when it goes.
class SettingsKey
{
public:
    SettingsKey(std::u16string_view subkey, REGSAM sam)
    {
        std::u16string path = u"Software\\WinSim";
        if (!subkey.empty())
            path += u"\\" + std::u16string(subkey);
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, sam, m_key.Out()); // no key when it fails
    }
    HKEY Get() const { return m_key.Get(); }

private:
    winsim::UniqueKey m_key;
};

// Most settings are a few bytes: one query into a buffer of this size reads them.
constexpr DWORD kUsualSize = 256;

// The value's type and bytes, when the key and value exist.
bool Read(std::u16string_view subkey, std::u16string_view name, DWORD& type, std::string& data)
{
    SettingsKey key(subkey, KEY_QUERY_VALUE);
    if (!key.Get())
        return false;
    std::u16string valueName(name);
    DWORD size = kUsualSize;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        data.assign(size, '\0');
        LSTATUS rc = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_SUCCESS)
        {
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA) // else `size` is what the value holds now: read again
            return false;
    }
    return false;
}

std::u16string Units(const std::string& data)
{
    std::u16string units(data.size() / 2, u'\0');
    std::memcpy(units.data(), data.data(), units.size() * 2);
    return units;
}
} // namespace

std::optional<uint32_t> Dword(std::u16string_view subkey, std::u16string_view name)
{
    DWORD type = 0;
    std::string data;
    if (!Read(subkey, name, type, data) || type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    uint32_t v;
    std::memcpy(&v, data.data(), 4);
    return v;
}

std::optional<std::u16string> String(std::u16string_view subkey, std::u16string_view name)
{
    DWORD type = 0;
    std::string data;
    if (!Read(subkey, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::u16string text = Units(data);
    return text.substr(0, text.find(u'\0'));
}

std::optional<std::vector<std::u16string>> MultiString(std::u16string_view subkey, std::u16string_view name)
{
    DWORD type = 0;
    std::string data;
    if (!Read(subkey, name, type, data) || type != REG_MULTI_SZ)
        return std::nullopt;
    std::u16string units = Units(data);
    std::vector<std::u16string> strings;
    size_t start = 0;
    while (start < units.size())
    {
        size_t end = units.find(u'\0', start);
        if (end == start)
            break;
        strings.push_back(
            units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return strings;
}

std::vector<std::u16string> Subkeys(std::u16string_view subkey)
{
    std::vector<std::u16string> names;
    SettingsKey key(subkey, KEY_ENUMERATE_SUB_KEYS);
    if (!key.Get())
        return names;
    WCHAR buffer[256];
    for (DWORD index = 0;; ++index)
    {
        DWORD size = 256;
        if (RegEnumKeyExW(key.Get(), index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(buffer, size);
    }
    return names;
}

bool Fault(std::u16string_view name)
{
    auto v = Dword(u"Faults", name);
    return v && *v != 0;
}
} // namespace winsim::settings
