// Impersonation of the calling thread: ImpersonateSelf, ImpersonateLoggedOnUser, RevertToSelf.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/token_handle.h"

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel)
{
    if (ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation)
        return Fail(ERROR_INVALID_PARAMETER);
    SetImpersonation(ProcessToken()->Duplicate(TokenImpersonation, ImpersonationLevel));
    return Succeed();
}

BOOL ImpersonateLoggedOnUser(HANDLE hToken)
{
    ACCESS_MASK granted = 0;
    auto token = winsim::handles::LookupAs<Token>(hToken, &granted);
    if (!token)
        return Fail(ERROR_INVALID_HANDLE);
    // A primary token is duplicated for the thread; an impersonation token is used as it is.
    ACCESS_MASK needed = TOKEN_QUERY | (token->type == TokenPrimary ? TOKEN_DUPLICATE : TOKEN_IMPERSONATE);
    if ((granted & needed) != needed)
        return Fail(ERROR_ACCESS_DENIED);
    if (token->type == TokenPrimary)
        SetImpersonation(token->Duplicate(TokenImpersonation, SecurityImpersonation));
    else
        SetImpersonation(token);
    return Succeed();
}

BOOL RevertToSelf()
{
    SetImpersonation(nullptr);
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", ImpersonateSelf);
WINSIM_EXPORT("advapi32.dll", ImpersonateLoggedOnUser);
WINSIM_EXPORT("advapi32.dll", RevertToSelf);
