// Account look-ups: LookupAccountSidW, LookupAccountNameW.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/text.h"
#include "security/accounts.h"

#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
// Copies text into a caller's buffer of *size characters; false when it does not fit, with
// *size set to the characters needed (terminator included).
bool CopyName(const std::u16string& text, LPWSTR out, LPDWORD size)
{
    if (!out || *size <= text.size())
    {
        *size = static_cast<DWORD>(text.size() + 1);
        return false;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *size = static_cast<DWORD>(text.size());
    return true;
}

// The SID of "name" or "DOMAIN\name", with the name and domain NameOfSid gives it; a name is
// looked for among the well-known names, then the machine's users, then its groups, and a
// domain given must be the one the account belongs to.
std::optional<SidBytes> AccountSid(std::u16string_view account, std::u16string& domain, SID_NAME_USE& use)
{
    std::optional<std::u16string_view> given;
    if (auto slash = account.find(u'\\'); slash != std::u16string_view::npos)
    {
        given = account.substr(0, slash);
        account.remove_prefix(slash + 1);
    }
    if (account.empty())
        return std::nullopt;
    auto sid = WellKnownSidOfName(account);
    if (!sid)
        if (auto user = FindUser(account))
            sid = user->sid;
    if (!sid)
        if (auto group = FindGroup(account))
            sid = group->sid;
    std::u16string name;
    if (!sid || !NameOfSid(sid->data(), name, domain, use) ||
        (given && !winsim::text::EqualNoCase(*given, domain)))
        return std::nullopt;
    return sid;
}
} // namespace

BOOL LookupAccountSidW(LPCWSTR lpSystemName, PSID Sid, LPWSTR Name, LPDWORD cchName, LPWSTR ReferencedDomainName,
                       LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse)
{
    if (!cchName || !cchReferencedDomainName || !peUse)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!ValidSid(Sid))
        return Fail(ERROR_INVALID_SID);
    std::u16string name, domain;
    SID_NAME_USE use;
    if (!NameOfSid(Sid, name, domain, use))
        return Fail(ERROR_NONE_MAPPED);
    DWORD nameSize = *cchName, domainSize = *cchReferencedDomainName;
    bool nameFits = CopyName(name, Name, &nameSize);
    bool domainFits = CopyName(domain, ReferencedDomainName, &domainSize);
    *cchName = nameSize;
    *cchReferencedDomainName = domainSize;
    if (!nameFits || !domainFits)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    *peUse = use;
    return Succeed();
}

BOOL LookupAccountNameW(LPCWSTR lpSystemName, LPCWSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                        LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse)
{
    if (!lpAccountName || !cbSid || !cchReferencedDomainName || !peUse)
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string domain;
    SID_NAME_USE use = SidTypeUser;
    auto found = AccountSid(lpAccountName, domain, use);
    if (!found)
        return Fail(ERROR_NONE_MAPPED);
    const SidBytes& sid = *found;
    DWORD domainSize = *cchReferencedDomainName;
    bool domainFits = CopyName(domain, ReferencedDomainName, &domainSize);
    *cchReferencedDomainName = domainSize;
    bool sidFits = Sid && *cbSid >= sid.size();
    *cbSid = static_cast<DWORD>(sid.size());
    if (!domainFits || !sidFits)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(Sid, sid.data(), sid.size());
    *peUse = use;
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", LookupAccountSidW);
WINSIM_EXPORT("advapi32.dll", LookupAccountNameW);
