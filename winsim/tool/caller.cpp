#include "caller.h"

#include "command.h"
#include "system_message.h"

#include "core/process_context.h"
#include "winsim/unique_handle.h"

#include <processthreadsapi.h>
#include <sddl.h>
#include <securitybaseapi.h>
#include <winbase.h>

#include <vector>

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

std::u16string CallerSid()
{
    UniqueHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Out()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
        return {};
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size ? size : 1);
    LPWSTR text = nullptr;
    if (!GetTokenInformation(token.Get(), TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
        return {};
    std::u16string sid = text;
    LocalFree(text);
    return sid;
}
} // namespace winsim::tool
