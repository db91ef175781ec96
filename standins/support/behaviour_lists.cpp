#include "behaviour_lists.h"
#include "text.h"

#include <winsim/machine.h>
#include <winsim/unique_handle.h>

#include <windows.h>

namespace standin
{
namespace
{
std::u16string Subkey(const Behaviour& behaviour)
{
    return u"Standins\\" + Wide(behaviour.FileName());
}
} // namespace

std::vector<std::u16string> Texts(const Behaviour& behaviour, const char16_t* name)
{
    return winsim::settings::MultiString(Subkey(behaviour), name).value_or(std::vector<std::u16string>());
}

std::optional<std::u16string> TakeFirst(const Behaviour& behaviour, const char16_t* name)
{
    std::vector<std::u16string> texts = Texts(behaviour, name);
    if (texts.empty())
        return std::nullopt;
    winsim::UniqueKey key;
    const std::u16string path = u"Software\\WinSim\\" + Subkey(behaviour);
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, key.Out()) != ERROR_SUCCESS)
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
} // namespace standin
