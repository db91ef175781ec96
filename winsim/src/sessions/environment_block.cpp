// CreateEnvironmentBlock / DestroyEnvironmentBlock ("userenv.dll"): the variables a program
// started for a user sees.
#include <userenv.h>

#include "core/builtin_modules.h"
#include "core/text.h"
#include "security/accounts.h"
#include "security/fail.h"
#include "security/token_handle.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace winsim::security;

namespace
{
struct NoCase
{
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return winsim::text::CompareNoCase(a, b) < 0;
    }
};
using Variables = std::map<std::u16string, std::u16string, NoCase>;

Variables SystemVariables()
{
    return {
        {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
        {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
        {u"COMPUTERNAME", ComputerName()},
        {u"ComSpec", u"C:\\Windows\\system32\\cmd.exe"},
        {u"OS", u"Windows_NT"},
        {u"Path", u"C:\\Windows\\system32;C:\\Windows"},
        {u"PATHEXT", u".COM;.EXE;.BAT;.CMD"},
        {u"PROCESSOR_ARCHITECTURE", u"AMD64"},
        {u"ProgramData", u"C:\\ProgramData"},
        {u"ProgramFiles", u"C:\\Program Files"},
        {u"ProgramFiles(x86)", u"C:\\Program Files (x86)"},
        {u"PUBLIC", u"C:\\Users\\Public"},
        {u"SystemDrive", u"C:"},
        {u"SystemRoot", u"C:\\Windows"},
        {u"TEMP", u"C:\\Windows\\TEMP"},
        {u"TMP", u"C:\\Windows\\TEMP"},
        {u"windir", u"C:\\Windows"},
    };
}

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
    Variables vars = SystemVariables();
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
