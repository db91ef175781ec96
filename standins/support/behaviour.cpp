#include "behaviour.h"

#include "text.h"

#include <wcrt.h>
#include <winsim/machine.h>

namespace standin
{
namespace
{
// The stand-in's key below HKLM\Software\WinSim.
std::u16string SettingsKey(const std::string& fileName)
{
    return u"Standins\\" + Wide(fileName);
}
} // namespace

DWORD Behaviour::Dword(const char16_t* name, DWORD fallback) const
{
    return winsim::settings::Dword(SettingsKey(m_fileName), name).value_or(fallback);
}

bool Behaviour::Lists(const char16_t* name, std::u16string_view entry) const
{
    const auto listed = winsim::settings::MultiString(SettingsKey(m_fileName), name);
    if (!listed)
        return false;
    const std::u16string wanted(entry);
    for (const auto& item : *listed)
        if (_wcsicmp(item.c_str(), wanted.c_str()) == 0)
            return true;
    return false;
}

void Behaviour::Journal(const std::string& text) const
{
    winsim::journal::Write(m_fileName, text);
}
} // namespace standin
