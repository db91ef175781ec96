// Privileges: LookupPrivilegeValueW, LookupPrivilegeNameW, AdjustTokenPrivileges.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/text.h"
#include "security/accounts.h"
#include "security/privileges.h"
#include "security/token_handle.h"

#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
// Only the local machine answers: null, empty, its name or "\\name".
bool IsLocalSystem(LPCWSTR system)
{
    if (!system || !*system)
        return true;
    std::u16string_view name(system);
    if (name.substr(0, 2) == u"\\\\")
        name.remove_prefix(2);
    return winsim::text::EqualNoCase(name, ComputerName()) || winsim::text::EqualNoCase(name, u"localhost") ||
           name == u".";
}

constexpr DWORD kEnabled = SE_PRIVILEGE_ENABLED;

// The bytes a TOKEN_PRIVILEGES of n entries needs (never less than the structure).
DWORD PrivilegesSize(size_t n)
{
    size_t size = offsetof(TOKEN_PRIVILEGES, Privileges) + n * sizeof(LUID_AND_ATTRIBUTES);
    return static_cast<DWORD>(size < sizeof(TOKEN_PRIVILEGES) ? sizeof(TOKEN_PRIVILEGES) : size);
}

// Entry i of a caller's TOKEN_PRIVILEGES, which extends past the declared array.
BYTE* EntryAt(PTOKEN_PRIVILEGES privileges, size_t i)
{
    return reinterpret_cast<BYTE*>(privileges) + offsetof(TOKEN_PRIVILEGES, Privileges) +
           i * sizeof(LUID_AND_ATTRIBUTES);
}
} // namespace

BOOL LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid)
{
    if (!lpName || !lpLuid)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsLocalSystem(lpSystemName))
        return Fail(RPC_S_SERVER_UNAVAILABLE);
    auto value = PrivilegeValue(lpName);
    if (!value)
        return Fail(ERROR_NO_SUCH_PRIVILEGE);
    *lpLuid = *value;
    return Succeed();
}

BOOL LookupPrivilegeNameW(LPCWSTR lpSystemName, PLUID lpLuid, LPWSTR lpName, LPDWORD cchName)
{
    if (!lpLuid || !cchName)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsLocalSystem(lpSystemName))
        return Fail(RPC_S_SERVER_UNAVAILABLE);
    const char16_t* name = PrivilegeName(*lpLuid);
    if (!name)
        return Fail(ERROR_NO_SUCH_PRIVILEGE);
    DWORD length = static_cast<DWORD>(std::char_traits<char16_t>::length(name));
    if (!lpName || *cchName <= length)
    {
        *cchName = length + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(lpName, name, (length + 1) * sizeof(WCHAR));
    *cchName = length;
    return Succeed();
}

BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                           DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength)
{
    auto token = TokenOf(TokenHandle, TOKEN_ADJUST_PRIVILEGES | (PreviousState ? TOKEN_QUERY : 0u));
    if (!token)
        return FALSE;
    if (!DisableAllPrivileges && !NewState)
        return Fail(ERROR_INVALID_PARAMETER);
    bool allAssigned = true;
    bool fits = token->EditPrivileges([&](std::vector<TokenPrivilege>& privileges) {
        std::vector<LUID_AND_ATTRIBUTES> previous;
        auto change = [&](TokenPrivilege& p, DWORD attributes) {
            DWORD wanted = attributes & (kEnabled | SE_PRIVILEGE_REMOVED);
            if (wanted & SE_PRIVILEGE_REMOVED)
            {
                previous.push_back({p.luid, p.attributes});
                p.attributes = SE_PRIVILEGE_REMOVED; // dropped below
            }
            else if ((p.attributes & kEnabled) != (wanted & kEnabled))
            {
                previous.push_back({p.luid, p.attributes});
                p.attributes = (p.attributes & ~kEnabled) | (wanted & kEnabled);
            }
        };
        if (DisableAllPrivileges)
        {
            for (auto& p : privileges)
                change(p, 0);
        }
        else
        {
            for (DWORD i = 0; i < NewState->PrivilegeCount; ++i)
            {
                LUID_AND_ATTRIBUTES wanted;
                std::memcpy(&wanted, EntryAt(NewState, i), sizeof wanted);
                bool held = false;
                for (auto& p : privileges)
                {
                    if (p.luid.LowPart == wanted.Luid.LowPart && p.luid.HighPart == wanted.Luid.HighPart &&
                        p.attributes != SE_PRIVILEGE_REMOVED)
                    {
                        change(p, wanted.Attributes);
                        held = true;
                    }
                }
                allAssigned = allAssigned && held;
            }
        }
        if (PreviousState)
        {
            DWORD needed = PrivilegesSize(previous.size());
            if (ReturnLength)
                *ReturnLength = needed;
            if (BufferLength < needed)
                return false; // nothing changes
            PreviousState->PrivilegeCount = static_cast<DWORD>(previous.size());
            for (size_t i = 0; i < previous.size(); ++i)
                std::memcpy(EntryAt(PreviousState, i), &previous[i], sizeof previous[i]);
        }
        std::erase_if(privileges, [](const TokenPrivilege& p) { return p.attributes == SE_PRIVILEGE_REMOVED; });
        return true;
    });
    if (!fits)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

WINSIM_EXPORT("advapi32.dll", LookupPrivilegeValueW);
WINSIM_EXPORT("advapi32.dll", LookupPrivilegeNameW);
WINSIM_EXPORT("advapi32.dll", AdjustTokenPrivileges);
