#include "caller.h"

#include "command.h"
#include "system_message.h"

#include "core/process_context.h"

#include <securitybaseapi.h>

namespace winsim::tool
{
bool InMachine()
{
    return process::Current().startedInMachine;
}

bool CallerIsAdministrator()
{
    if (!InMachine())
        return true;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
           CheckTokenMembership(nullptr, sid, &member) && member;
}

int NeedAdministrator(const std::string& command)
{
    return CallerIsAdministrator() ? 0 : Fail(command + ": " + SystemMessage(ERROR_ACCESS_DENIED));
}
} // namespace winsim::tool
