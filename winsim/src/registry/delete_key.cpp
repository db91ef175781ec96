// RegDeleteKeyW, RegDeleteKeyExW.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/guard.h"
#include "registry/keys.h"

using namespace winsim::registry;

LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegDeleteKeyExW",
                   [&]() -> DWORD
                   {
                       winsim::machine::Transaction transaction;
                       std::vector<std::u16string> names;
                       OpenKey from;
                       if (DWORD rc = ResolvePath(hKey, lpSubKey, samDesired, from, names))
                           return rc;
                       // The predefined roots stay.
                       if (names.empty() && from.predefined)
                           return ERROR_ACCESS_DENIED;
                       auto target = Walk(from.id, names);
                       if (!target)
                           return ERROR_FILE_NOT_FOUND;
                       ACCESS_MASK granted = 0;
                       if (DWORD rc =
                               CheckAccess(Descriptor(*target).value_or(std::string()), DELETE, granted))
                           return rc;
                       // Windows refuses to delete a key that still has subkeys.
                       if (HasChildren(*target))
                           return ERROR_ACCESS_DENIED;
                       RemoveKey(*target);
                       transaction.Commit();
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    return RegDeleteKeyExW(hKey, lpSubKey, 0, 0);
}

WINSIM_EXPORT("advapi32.dll", RegDeleteKeyW);
WINSIM_EXPORT("advapi32.dll", RegDeleteKeyExW);
