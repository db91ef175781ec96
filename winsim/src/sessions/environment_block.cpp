// CreateEnvironmentBlock / DestroyEnvironmentBlock ("userenv.dll"): the variables a program
// started for a user sees.
#include <userenv.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/accounts.h"
#include "security/token_handle.h"
#include "sessions/system_variables.h"

#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
using winsim::sessions::Variables;

void AddUserVariables(const Token& token, Variables& vars)
{
    std::u16string profile = token.userName == kSystemUser ? u"C:\\Windows\\system32\\config\\systemprofile"
                                                           : u"C:\\Users\\" + token.userName;
    vars[u"USERNAME"] = token.userName;
    vars[u"USERDOMAIN"] = ComputerName();
    vars[u"USERPROFILE"] = profile;
    vars[u"HOMEDRIVE"] = u"C:";
    vars[u"HOMEPATH"] = profile.substr(2);
    vars[u"APPDATA"] = profile + u"\\AppData\\Roaming";
    vars[u"LOCALAPPDATA"] = profile + u"\\AppData\\Local";
    vars[u"TEMP"] = profile + u"\\AppData\\Local\\Temp";
    vars[u"TMP"] = vars[u"TEMP"];
}
} // namespace

BOOL CreateEnvironmentBlock(LPVOID* lpEnvironment, HANDLE hToken, BOOL bInherit)
{
    if (!lpEnvironment)
        return Fail(ERROR_INVALID_PARAMETER);
    *lpEnvironment = nullptr;
    Variables vars = winsim::sessions::SystemVariables();
    if (hToken)
    {
        auto token = TokenOf(hToken, TOKEN_QUERY);
        if (!token)
            return FALSE;
        AddUserVariables(*token, vars);
    }
    std::u16string block;
    for (const auto& [name, value] : vars)
        block += name + u"=" + value + u'\0';
    block += u'\0';
    size_t bytes = block.size() * sizeof(WCHAR);
    void* out = LocalAlloc(LMEM_FIXED, bytes);
    if (!out)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(out, block.data(), bytes);
    *lpEnvironment = out;
    return Succeed();
}

BOOL DestroyEnvironmentBlock(LPVOID lpEnvironment)
{
    if (!lpEnvironment)
        return Fail(ERROR_INVALID_PARAMETER);
    LocalFree(lpEnvironment);
    return Succeed();
}

WINSIM_EXPORT("userenv.dll", CreateEnvironmentBlock);
WINSIM_EXPORT("userenv.dll", DestroyEnvironmentBlock);
