#include "security/access.h"

#include "security/accounts.h"
#include "security/descriptor.h"
#include "security/token.h"

#include <winerror.h>

namespace winsim::access
{
namespace
{
using namespace winsim::security;


ACCESS_MASK Everything(const GENERIC_MAPPING& mapping)
{
    return mapping.GenericAll | STANDARD_RIGHTS_ALL;
}

bool IsOwner(const Token& token, const std::optional<SidBytes>& owner)
{
    return owner && token.Matches(owner->data(), false);
}

// The rights the DACL grants the token (all of them when `wanted` is 0, else stopping
// once `wanted` is reached), and those it denies first.
ACCESS_MASK Evaluate(const Token& token, const std::vector<BYTE>& dacl, const GENERIC_MAPPING& mapping,
                     ACCESS_MASK alreadyGranted, ACCESS_MASK wanted)
{
    ACCESS_MASK granted = alreadyGranted;
    ACCESS_MASK denied = 0;
    for (const auto& ace : DecodeAcl(dacl.data()))
    {
        if (ace.flags & INHERIT_ONLY_ACE)
            continue;
        ACCESS_MASK mask = MapGeneric(ace.mask, mapping);
        bool deny = ace.type == ACCESS_DENIED_ACE_TYPE || ace.type == ACCESS_DENIED_OBJECT_ACE_TYPE;
        bool allow = ace.type == ACCESS_ALLOWED_ACE_TYPE || ace.type == ACCESS_ALLOWED_OBJECT_ACE_TYPE;
        if (deny && token.Matches(ace.sid.data(), true))
            denied |= mask & ~granted;
        else if (allow && token.Matches(ace.sid.data(), false))
            granted |= mask & ~denied;
        if (wanted && (granted & wanted) == wanted)
            break;
    }
    return granted;
}
} // namespace

ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING& mapping)
{
    ACCESS_MASK mapped = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (mask & GENERIC_READ)
        mapped |= mapping.GenericRead;
    if (mask & GENERIC_WRITE)
        mapped |= mapping.GenericWrite;
    if (mask & GENERIC_EXECUTE)
        mapped |= mapping.GenericExecute;
    if (mask & GENERIC_ALL)
        mapped |= mapping.GenericAll;
    return mapped;
}

DWORD Check(const void* sd, size_t, ACCESS_MASK desired, const GENERIC_MAPPING& mapping, ACCESS_MASK* granted)
{
    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    ACCESS_MASK wanted = MapGeneric(desired & ~MAXIMUM_ALLOWED, mapping);
    if (granted)
        *granted = 0;
    Descriptor d;
    if (sd && !ReadDescriptor(sd, d))
        return ERROR_INVALID_SECURITY_DESCR;
    // The layer's own reads of its settings, and objects without a DACL, pass.
    if (!sd || SettingsScope::Active() || !d.daclPresent || !d.dacl)
    {
        if (granted)
            *granted = maximum ? (wanted | Everything(mapping)) : wanted;
        return ERROR_SUCCESS;
    }
    auto token = EffectiveToken();
    ACCESS_MASK result = IsOwner(*token, d.owner) ? (READ_CONTROL | WRITE_DAC) : 0;
    if (token->PrivilegeEnabled(u"SeSecurityPrivilege"))
        result |= ACCESS_SYSTEM_SECURITY;
    if (token->PrivilegeEnabled(u"SeTakeOwnershipPrivilege"))
        result |= WRITE_OWNER;
    result = Evaluate(*token, *d.dacl, mapping, result, maximum ? 0 : wanted);
    if ((wanted & result) != wanted || (maximum && (result & ~ACCESS_SYSTEM_SECURITY) == 0))
        return ERROR_ACCESS_DENIED;
    if (granted)
        *granted = maximum ? (result | wanted) : wanted;
    return ERROR_SUCCESS;
}
DWORD Check(const std::string& stored, ACCESS_MASK desired, const GENERIC_MAPPING& mapping, ACCESS_MASK& granted)
{
    return Check(stored.empty() ? nullptr : stored.data(), stored.size(), desired, mapping, &granted);
}

ACCESS_MASK RightsToReadSecurity(SECURITY_INFORMATION info)
{
    ACCESS_MASK rights = 0;
    if (info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION))
        rights |= READ_CONTROL;
    if (info & SACL_SECURITY_INFORMATION)
        rights |= ACCESS_SYSTEM_SECURITY;
    return rights;
}

ACCESS_MASK RightsToWriteSecurity(SECURITY_INFORMATION info)
{
    ACCESS_MASK rights = 0;
    if (info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION))
        rights |= WRITE_OWNER;
    if (info & DACL_SECURITY_INFORMATION)
        rights |= WRITE_DAC;
    if (info & SACL_SECURITY_INFORMATION)
        rights |= ACCESS_SYSTEM_SECURITY;
    return rights;
}
} // namespace winsim::access
