// GetEnvironmentVariableW. A simulated process's block is the host environment it was started
// with (CreateProcessW passes a given block on as that environment); the Windows variables a
// host never sets (SystemRoot, windir, ComSpec, ...) come from the machine when the block
// lacks them.
#include <processenv.h>

#include "core/builtin_modules.h"
#include "core/text.h"
#include "sessions/system_variables.h"

#include <errhandlingapi.h>
#include <winerror.h>

#include <algorithm>
#include <cstring>
#include <optional>

extern char** environ;

namespace
{
std::optional<std::u16string> FromBlock(std::u16string_view name)
{
    for (char** e = environ; e && *e; ++e)
    {
        const char* equals = std::strchr(*e, '=');
        if (!equals || equals == *e)
            continue;
        if (winsim::text::EqualNoCase(winsim::text::FromUtf8(std::string_view(*e, equals - *e)), name))
            return winsim::text::FromUtf8(equals + 1);
    }
    return std::nullopt;
}

std::optional<std::u16string> Lookup(std::u16string_view name)
{
    if (auto value = FromBlock(name))
        return value;
    const auto machine = winsim::sessions::SystemVariables();
    if (auto it = machine.find(std::u16string(name)); it != machine.end())
        return it->second;
    return std::nullopt;
}
} // namespace

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize)
{
    std::optional<std::u16string> value;
    if (lpName && *lpName)
        value = Lookup(lpName);
    if (!value)
    {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const auto length = static_cast<DWORD>(value->size());
    if (!lpBuffer || nSize <= length)
        return length + 1;
    std::copy(value->begin(), value->end(), lpBuffer);
    lpBuffer[length] = u'\0';
    return length;
}

WINSIM_EXPORT("kernel32.dll", GetEnvironmentVariableW);
