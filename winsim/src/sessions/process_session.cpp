// ProcessIdToSessionId: the session a process of the machine runs in.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/process_context.h"
#include "security/fail.h"
#include "security/token.h"

using namespace winsim::security;

BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId)
{
    if (!pSessionId)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& self = winsim::process::Current();
    if (dwProcessId == self.pid)
    {
        *pSessionId = static_cast<DWORD>(self.sessionId);
        return Succeed();
    }
    const auto& directory = GetProcessDirectory();
    ProcessIdentity who;
    DWORD rc = directory.byId ? directory.byId(dwProcessId, who) : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    if (rc)
        return Fail(rc);
    *pSessionId = who.sessionId;
    return Succeed();
}

WINSIM_EXPORT("kernel32.dll", ProcessIdToSessionId);
