// Privileges of a token: changing them with the previous state handed back, and enabling one
// for the calling thread for the lifetime of a scoped object.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace RX::AccessControl
{
// Enables (or disables) the named privileges of the token. On success *previous receives
// the previous state, a block the caller frees with ReleaseTokenPrivilege. A privilege the
// token does not hold fails with 1300 and leaves the token as it was.
bool AdjustTokenPrivilege(HANDLE token, const std::vector<std::u16string>& names, bool enable,
                          TOKEN_PRIVILEGES** previous, DWORD* error = nullptr);
void ReleaseTokenPrivilege(TOKEN_PRIVILEGES* previous);
} // namespace RX::AccessControl

// Enables one privilege for the calling thread (impersonating itself when it does not
// impersonate yet) and undoes that when destroyed, on the same thread. It never fails its
// user: an error stays in the object.
class CScopedEnablePrivileges
{
public:
    explicit CScopedEnablePrivileges(const std::u16string& privilege);
    virtual ~CScopedEnablePrivileges();
    CScopedEnablePrivileges(const CScopedEnablePrivileges&) = delete;
    CScopedEnablePrivileges& operator=(const CScopedEnablePrivileges&) = delete;

    DWORD GetError() const { return m_dwError; }

private:
    void EnablePriviledges();
    // The thread's token for adjusting privileges, into m_ThreadTokenHandle.
    bool OpenThreadToken(DWORD& error);

    std::vector<std::u16string> m_PrivilegeNames;
    HANDLE m_ThreadTokenHandle = INVALID_HANDLE_VALUE;
    bool m_bAlreadyImpersonated = false;
    TOKEN_PRIVILEGES* m_pPreviousPrivileges = nullptr;
    DWORD m_dwError = 0;
    bool m_bImpersonatingSelf = false; // ImpersonateSelf succeeded here
};
