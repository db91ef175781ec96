// Helpers of the security tests: SIDs from text and multi-strings, with the users, tokens and
// impersonation scopes of test_accounts.h.
#pragma once

#include <errhandlingapi.h>
#include <handleapi.h>
#include <sddl.h>
#include <securitybaseapi.h>
#include <winreg.h>

#include "security/sid.h"
#include "test_accounts.h"

#include <string>
#include <vector>

namespace rxtest
{
inline winsim::security::SidBytes Sid(const std::u16string& text)
{
    return winsim::security::ParseSid(text).value();
}

inline std::u16string Text(const void* sid)
{
    return winsim::security::FormatSid(sid);
}

inline std::string MultiSz(const std::vector<std::u16string>& items)
{
    std::u16string joined;
    for (const auto& item : items)
        joined += item + u'\0';
    joined += u'\0';
    return std::string(reinterpret_cast<const char*>(joined.data()), joined.size() * 2);
}

inline const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
} // namespace rxtest
