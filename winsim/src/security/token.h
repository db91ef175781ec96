// Access tokens: who a process or an impersonating thread acts as. Every simulated process has
// a primary token, built on first use from its user's account and its session; a thread may
// hold an impersonation token that replaces it for the thread's access checks.
#pragma once

#include "core/handles.h"
#include "security/sid.h"
#include "core/internal_export.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace winsim::security
{
struct TokenGroup
{
    SidBytes sid;
    DWORD attributes;
};

struct TokenPrivilege
{
    LUID luid;
    DWORD attributes;
};

class Token : public KernelObject
{
public:
    const char* TypeName() const override { return "Token"; }

    // A copy of another type and level (DuplicateTokenEx, impersonation).
    std::shared_ptr<Token> Duplicate(TOKEN_TYPE type, SECURITY_IMPERSONATION_LEVEL level) const;

    // True when the SID is the user or a group that is enabled; `forDeny` also counts the
    // groups marked for deny only, as deny entries of a DACL do.
    bool Matches(const void* sid, bool forDeny) const;
    // True when the privilege is held and enabled.
    bool PrivilegeEnabled(const char16_t* name) const;

    std::vector<TokenPrivilege> Privileges() const;
    void SetPrivileges(std::vector<TokenPrivilege> privileges);
    // Runs `edit` on a copy of the privileges under the token's lock and keeps the copy when
    // it returns true.
    bool EditPrivileges(const std::function<bool(std::vector<TokenPrivilege>&)>& edit);

    std::u16string userName;
    SidBytes user;
    std::vector<TokenGroup> groups;
    SidBytes owner;
    SidBytes primaryGroup;
    std::vector<BYTE> defaultDacl;
    TOKEN_TYPE type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    DWORD sessionId = 0;
    LUID id{};
    bool elevated = false;

private:
    mutable std::mutex m_lock; // guards m_privileges, which AdjustTokenPrivileges changes
    std::vector<TokenPrivilege> m_privileges;
};

// A new primary token for a user of the machine (any name; one the machine does not know
// gets a standard user's token) in a session.
WINSIM_INTERNAL std::shared_ptr<Token> BuildToken(const std::u16string& userName, DWORD sessionId);

// The current process's primary token, built on first use. A process of a machine without an
// account store has no user to act as: it says so on stderr and ends with status 1.
std::shared_ptr<Token> ProcessToken();
// Whether the current process's primary token has been built (and may since have changed).
bool ProcessTokenBuilt();
// The calling thread's impersonation token, or null.
std::shared_ptr<Token> ThreadToken();
void SetImpersonation(std::shared_ptr<Token> token);
// The token the calling thread's access checks use.
std::shared_ptr<Token> EffectiveToken();

// While alive, the calling thread acts as LocalSystem (session 0) and then as it did before:
// the layer's own work on what is the system's alone, such as the account store.
class WINSIM_INTERNAL SystemScope
{
public:
    SystemScope();
    ~SystemScope();
    SystemScope(const SystemScope&) = delete;
    SystemScope& operator=(const SystemScope&) = delete;

private:
    std::shared_ptr<Token> m_previous;
};

// The SID text of the current process's user, "S-1-5-21-...": the name of its key below
// HKEY_USERS, which HKEY_CURRENT_USER stands for.
WINSIM_INTERNAL std::u16string CurrentUserSidString();

// Who another process of the machine is, answered by the process table: by an open handle
// (ERROR_INVALID_HANDLE; ERROR_ACCESS_DENIED when the handle lacks query rights) and by id
// (ERROR_INVALID_PARAMETER when there is no such process).
struct ProcessIdentity
{
    DWORD pid = 0;
    DWORD sessionId = 0;
    std::u16string userName; // empty: the machine's first user
};
struct ProcessDirectory
{
    DWORD (*byHandle)(HANDLE process, ProcessIdentity& out) = nullptr;
    DWORD (*byId)(DWORD pid, ProcessIdentity& out) = nullptr;
};
void SetProcessDirectory(const ProcessDirectory& directory);
const ProcessDirectory& GetProcessDirectory();
} // namespace winsim::security
