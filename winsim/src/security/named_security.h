// The security of named objects behind GetNamedSecurityInfoW / SetNamedSecurityInfoW: each
// kind of object (registry keys here; services, kernel objects and files where they live)
// registers how its descriptor is read and replaced.
//
//     WINSIM_NAMED_SECURITY(SE_SERVICE, GetServiceSecurity, SetServiceSecurity);
#pragma once

#include <accctrl.h>

#include <string>
#include <vector>

namespace winsim::security
{
struct NamedSecurity
{
    // The parts named by `what` as a self-relative descriptor; a Windows error otherwise.
    DWORD (*get)(const std::u16string& name, SECURITY_INFORMATION what, std::vector<BYTE>& selfRelative);
    // Replaces the parts named by `what` with those of `sd` (absolute form); a Windows error
    // otherwise. The PROTECTED_/UNPROTECTED_ bits of `what` come along.
    DWORD (*set)(const std::u16string& name, SECURITY_INFORMATION what, const void* sd);
};

bool RegisterNamedSecurity(SE_OBJECT_TYPE type, NamedSecurity handler);
} // namespace winsim::security

#define WINSIM_NAMED_SECURITY(type, get, set)                                                      \
    static const bool WINSIM_NAMED_SECURITY_CONCAT(winsim_named_security_, __LINE__) =             \
        ::winsim::security::RegisterNamedSecurity(type, ::winsim::security::NamedSecurity{get, set})
#define WINSIM_NAMED_SECURITY_CONCAT_INNER(a, b) a##b
#define WINSIM_NAMED_SECURITY_CONCAT(a, b) WINSIM_NAMED_SECURITY_CONCAT_INNER(a, b)
