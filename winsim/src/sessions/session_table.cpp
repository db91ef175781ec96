#include "sessions/session_table.h"

#include "core/machine_init.h"
#include "core/settings.h"
#include "core/text.h"
#include "security/accounts.h"
#include "security/settings_writer.h"

#include <algorithm>
#include <cstdlib>

namespace winsim::sessions
{
namespace
{
std::vector<Session> Defaults()
{
    return {Session{0, 4, u"", u"Services"}, Session{1, 0, security::FirstUserName(), u"Console"}};
}

// `winsim init` writes the two sessions every machine starts with.
void InitSessions(const init::Options&)
{
    security::SettingsScope scope;
    if (!settings::Subkeys(u"Sessions").empty())
        return;
    for (const auto& s : Defaults())
    {
        security::SettingsWriter key(u"Sessions\\" + text::FromUtf8(std::to_string(s.id)));
        key.Dword(u"State", s.state);
        key.String(u"User", s.user);
        key.String(u"WindowStation", s.windowStation);
    }
}
} // namespace

std::vector<Session> All()
{
    security::SettingsScope scope;
    std::vector<Session> sessions;
    for (const auto& name : settings::Subkeys(u"Sessions"))
    {
        std::string digits(name.begin(), name.end());
        char* end = nullptr;
        unsigned long id = std::strtoul(digits.c_str(), &end, 10);
        if (digits.empty() || *end)
            continue;
        std::u16string key = u"Sessions\\" + name;
        sessions.push_back(Session{static_cast<DWORD>(id), settings::Dword(key, u"State").value_or(0),
                                   settings::String(key, u"User").value_or(u""),
                                   settings::String(key, u"WindowStation").value_or(u"")});
    }
    if (sessions.empty())
        return Defaults();
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) { return a.id < b.id; });
    return sessions;
}

std::optional<Session> Find(DWORD id)
{
    for (auto& s : All())
        if (s.id == id)
            return s;
    return std::nullopt;
}

bool ServiceDown()
{
    security::SettingsScope scope;
    return settings::Fault(u"TerminalService");
}

WINSIM_INIT_STEP(25, InitSessions, "");
} // namespace winsim::sessions
