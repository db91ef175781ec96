// For tests: users in the machine's settings, tokens of them, and a scope in which the
// calling thread acts as one of them.
#pragma once

#include <aclapi.h>
#include <handleapi.h>
#include <sddl.h>
#include <securitybaseapi.h>
#include <winreg.h>

#include "winsim/testing.h"
#include "winsim/unique_handle.h"

#include <string>
#include <vector>

namespace rxtest
{
// Writes HKLM\Software\WinSim\Users\<name> with its SID and groups, as the system that owns
// the account store.
inline void AddUser(const std::u16string& name, const std::u16string& sid, const std::vector<std::u16string>& groups,
                    const std::vector<std::u16string>& denyOnly = {})
{
    winsim::testing::MakeAccount(name, sid, groups, denyOnly);
}

// A handle to a new primary token of a user (full access), closed with the object.
class UserToken
{
public:
    explicit UserToken(const std::u16string& user, DWORD session = 1)
        : m_handle(winsim::testing::NewUserToken(user, session))
    {
    }
    HANDLE Get() const { return m_handle.Get(); }

private:
    winsim::UniqueHandle m_handle;
};

// The calling thread impersonates a user until the scope ends.
class ActAs
{
public:
    explicit ActAs(const std::u16string& user, DWORD session = 1) : m_token(user, session)
    {
        m_ok = ImpersonateLoggedOnUser(m_token.Get());
    }
    ~ActAs() { RevertToSelf(); }
    ActAs(const ActAs&) = delete;
    ActAs& operator=(const ActAs&) = delete;
    bool Ok() const { return m_ok != FALSE; }

private:
    UserToken m_token;
    BOOL m_ok;
};

// Gives a file or folder of the machine the protected DACL of `sddl` ("D:P(A;;FA;;;BA)...").
inline DWORD SetFileDacl(std::u16string path, const std::u16string& sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    DWORD rc = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, dacl, nullptr);
    LocalFree(sd);
    return rc;
}

// An image guarded by a DACL, run or loaded by a standard user and an administrator.
struct ExecuteCase
{
    const char* name;
    const char16_t* user;
    std::u16string dacl;
    bool allowed;
};
inline std::vector<ExecuteCase> ExecuteCases(const std::u16string& standardSid)
{
    AddUser(u"runner", standardSid, {u"Users"});
    AddUser(u"admin", u"S-1-5-21-7-7-7-1500", {u"Administrators", u"Users"});
    return {
        {"a standard user granted read only", u"runner", u"D:P(A;;FA;;;BA)(A;;FR;;;BU)", false},
        {"a standard user granted execute only", u"runner", u"D:P(A;;FA;;;BA)(A;;FX;;;BU)", false},
        {"a standard user granted read and execute", u"runner", u"D:P(A;;FA;;;BA)(A;;0x1200a9;;;BU)", true},
        {"a standard user granted it by name", u"runner", u"D:P(A;;FA;;;BA)(A;;0x1200a9;;;" + standardSid + u")",
         true},
        {"an administrator", u"admin", u"D:P(A;;FA;;;BA)(A;;FR;;;BU)", true},
    };
}
} // namespace rxtest
