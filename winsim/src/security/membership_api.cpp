// CheckTokenMembership: is a SID enabled in a token (the calling thread's effective one when
// no token is given).
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/token_handle.h"

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember)
{
    if (!IsMember)
        return Fail(ERROR_INVALID_PARAMETER);
    *IsMember = FALSE;
    if (!ValidSid(SidToCheck))
        return Fail(ERROR_INVALID_SID);
    std::shared_ptr<Token> token;
    if (TokenHandle)
    {
        token = TokenOf(TokenHandle, TOKEN_QUERY);
        if (!token)
            return FALSE;
        if (token->type != TokenImpersonation)
            return Fail(ERROR_NO_IMPERSONATION_TOKEN);
        if (token->level < SecurityIdentification)
            return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    }
    else
    {
        token = EffectiveToken();
    }
    *IsMember = token->Matches(SidToCheck, false) ? TRUE : FALSE;
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", CheckTokenMembership);
