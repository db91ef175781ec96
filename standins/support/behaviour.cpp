#include "behaviour.h"

#include "text.h"

#include <winsim/machine.h>

namespace standin
{
DWORD Behaviour::Dword(const char16_t* name, DWORD fallback) const
{
    const std::u16string key = u"Standins\\" + Wide(m_fileName);
    return winsim::settings::Dword(key, name).value_or(fallback);
}

void Behaviour::Journal(const std::string& text) const
{
    winsim::journal::Write(m_fileName, text);
}
} // namespace standin
