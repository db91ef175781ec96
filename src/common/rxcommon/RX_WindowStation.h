// Acting for the user of another process: impersonate the user of a process by its id, end
// it, tell whether the calling thread impersonates; and a scoped form of it. All of it acts on
// the calling thread only and logs its failures.
#pragma once

#include <windows.h>

namespace RX::WindowStation
{
bool IsImpersonating(bool& impersonating, DWORD* error = nullptr);
// Impersonates the user of the process with the process's token (kept open in `token` for the
// caller, who closes it after ending the impersonation); on failure `token` holds no handle.
bool StartImpersonateSpecifiedUserByPID(DWORD processId, HANDLE& token, LPVOID* environment,
                                        DWORD* error = nullptr);
bool EndImpersonateSpecifiedUser(LPVOID environment, DWORD* error = nullptr);
} // namespace RX::WindowStation

// Impersonates the user of a process for its lifetime, unless the thread impersonates
// already (then GetLastError is 170 and nothing changes).
class CScopedImpersonate
{
public:
    explicit CScopedImpersonate(DWORD processId);
    ~CScopedImpersonate();
    CScopedImpersonate(const CScopedImpersonate&) = delete;
    CScopedImpersonate& operator=(const CScopedImpersonate&) = delete;

    // Ends this object's impersonation; the error, 0 on success.
    DWORD RevertToSelf();
    DWORD GetLastError() const { return m_dwError; }

private:
    bool m_bImpersonating;
    HANDLE m_hToken;
    DWORD m_dwError;
};
