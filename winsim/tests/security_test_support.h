// Helpers of the security tests: SIDs from text, users in the machine's settings, and a
// scope that makes the calling thread act as one of them.
#pragma once

#include <errhandlingapi.h>
#include <handleapi.h>
#include <sddl.h>
#include <securitybaseapi.h>
#include <winreg.h>

#include "core/handles.h"
#include "security/sid.h"
#include "security/token.h"

#include <string>
#include <vector>

namespace sectest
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

// Writes HKLM\Software\WinSim\Users\<name> with its SID and groups.
inline void AddUser(const std::u16string& name, const std::u16string& sid, const std::vector<std::u16string>& groups,
                    const std::vector<std::u16string>& denyOnly = {})
{
    HKEY key = nullptr;
    std::u16string path = u"Software\\WinSim\\Users\\" + name;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, u"Sid", 0, REG_SZ, reinterpret_cast<const BYTE*>(sid.c_str()),
                   static_cast<DWORD>((sid.size() + 1) * 2));
    std::string g = MultiSz(groups), d = MultiSz(denyOnly);
    RegSetValueExW(key, u"Groups", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(g.data()),
                   static_cast<DWORD>(g.size()));
    if (!denyOnly.empty())
        RegSetValueExW(key, u"DenyOnlyGroups", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(d.data()),
                       static_cast<DWORD>(d.size()));
    RegCloseKey(key);
}

// A handle to a new primary token of a user (full access), closed with the object.
class UserToken
{
public:
    explicit UserToken(const std::u16string& user, DWORD session = 1)
        : m_handle(winsim::handles::Insert(winsim::security::BuildToken(user, session), TOKEN_ALL_ACCESS))
    {
    }
    ~UserToken() { CloseHandle(m_handle); }
    UserToken(const UserToken&) = delete;
    UserToken& operator=(const UserToken&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The calling thread impersonates a user until the scope ends.
class ActAs
{
public:
    explicit ActAs(const std::u16string& user) : m_token(user) { m_ok = ImpersonateLoggedOnUser(m_token.Get()); }
    ~ActAs() { RevertToSelf(); }
    ActAs(const ActAs&) = delete;
    ActAs& operator=(const ActAs&) = delete;
    bool Ok() const { return m_ok != FALSE; }

private:
    UserToken m_token;
    BOOL m_ok;
};

inline const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
} // namespace sectest
