#include "behaviour_lists.h"

#include <windows.h>

namespace standin
{
namespace
{
// An open registry key closed on every path.
class Key
{
public:
    Key(const Behaviour& behaviour, REGSAM access)
    {
        std::u16string path = u"Software\\WinSim\\Standins\\";
        for (char c : behaviour.FileName())
            path += static_cast<char16_t>(c);
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~Key()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

std::vector<std::u16string> Read(const Key& key, const char16_t* name)
{
    std::vector<std::u16string> texts;
    DWORD type = 0, size = 0;
    if (!key.Get() || ::RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
        return texts;
    std::u16string data(size / sizeof(char16_t) + 1, u'\0');
    if (::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return texts;
    data.resize(size / sizeof(char16_t));
    size_t start = 0;
    while (start < data.size() && data[start] != u'\0')
    {
        size_t end = data.find(u'\0', start);
        if (end == std::u16string::npos)
            end = data.size();
        texts.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}
} // namespace

std::vector<std::u16string> Texts(const Behaviour& behaviour, const char16_t* name)
{
    return Read(Key(behaviour, KEY_QUERY_VALUE), name);
}

std::optional<std::u16string> TakeFirst(const Behaviour& behaviour, const char16_t* name)
{
    Key key(behaviour, KEY_QUERY_VALUE | KEY_SET_VALUE);
    std::vector<std::u16string> texts = Read(key, name);
    if (texts.empty())
        return std::nullopt;
    std::u16string data;
    for (size_t i = 1; i < texts.size(); ++i)
        data += texts[i] + u'\0';
    data += u'\0';
    if (::RegSetValueExW(key.Get(), name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size() * sizeof(char16_t))) != ERROR_SUCCESS)
        return std::nullopt;
    return texts.front();
}

bool Listed(const Behaviour& behaviour, const char16_t* name, const std::u16string& text)
{
    for (const auto& listed : Texts(behaviour, name))
        if (::_wcsicmp(listed.c_str(), text.c_str()) == 0)
            return true;
    return false;
}

std::string Utf8(const std::u16string& text)
{
    if (text.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                              nullptr);
    return utf8;
}
} // namespace standin
