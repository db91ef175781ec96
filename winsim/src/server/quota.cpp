#include "server/quota.h"

#include "server/caller_rights.h"

#include "core/startup.h"
#include "core/text.h"

#include <algorithm>

namespace winsim::server
{
namespace
{
PrivilegeChecker g_checker = nullptr; // set before main, by the static initialisation of a layer above

// However few connections the server takes, a user may hold this many.
constexpr size_t kFewestShare = 8;
} // namespace

WINSIM_AT_START bool SetPrivilegeChecker(PrivilegeChecker checker)
{
    g_checker = checker;
    return true;
}

bool IsPrivileged(const ProcessIdentity& who)
{
    return g_checker && g_checker(who);
}

ConnectionQuota::ConnectionQuota(size_t connections)
    : m_userShare(std::max(kFewestShare, connections / 4)),
      m_standardShare(std::max(kFewestShare, connections - connections / 4))
{
}

bool ConnectionQuota::Charge(const ProcessIdentity& who, std::u16string& key)
{
    key.clear();
    if (IsPrivileged(who))
        return true;
    const std::u16string user = u"user:" + text::Upper(who.userName); // never empty
    size_t& held = m_held[user];
    if (held >= m_userShare || m_standard >= m_standardShare)
    {
        if (held == 0)
            m_held.erase(user);
        return false;
    }
    ++held;
    ++m_standard;
    key = user;
    return true;
}

void ConnectionQuota::Release(const std::u16string& key)
{
    auto it = m_held.find(key);
    if (it == m_held.end())
        return;
    --m_standard;
    if (--it->second == 0)
        m_held.erase(it);
}
} // namespace winsim::server
