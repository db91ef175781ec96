#include "behaviour.h"

#include "core/journal.h"
#include "core/settings.h"
#include "core/text.h"

namespace standin
{
DWORD Behaviour::Dword(const char16_t* name, DWORD fallback) const
{
    const std::u16string key = u"Standins\\" + winsim::text::FromUtf8(m_fileName);
    return winsim::settings::Dword(key, name).value_or(fallback);
}

void Behaviour::Journal(const std::string& text) const
{
    winsim::journal::Write(m_fileName, text);
}
} // namespace standin
