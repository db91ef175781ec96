// RegQueryValueExW, RegSetValueExW, RegDeleteValueW.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/guard.h"
#include "registry/keys.h"
#include "registry/names.h"

#include <cstring>

using namespace winsim::registry;

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegQueryValueExW",
                   [&]() -> DWORD
                   {
                       OpenKey key;
                       if (DWORD rc = Resolve(hKey, KEY_QUERY_VALUE, key))
                           return rc;
                       bool keyFound = false;
                       auto value = FindValue(key.id, NameOf(lpValueName), keyFound);
                       if (!keyFound)
                           return ERROR_KEY_DELETED;
                       if (!value)
                           return ERROR_FILE_NOT_FOUND;
                       auto size = static_cast<DWORD>(value->data.size());
                       if (lpType)
                           *lpType = value->type;
                       if (!lpData)
                       {
                           if (lpcbData)
                               *lpcbData = size;
                           return ERROR_SUCCESS;
                       }
                       if (*lpcbData < size)
                       {
                           *lpcbData = size;
                           return ERROR_MORE_DATA;
                       }
                       std::memcpy(lpData, value->data.data(), size);
                       *lpcbData = size;
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    auto name = NameOf(lpValueName);
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegSetValueExW",
                   [&]() -> DWORD
                   {
                       winsim::machine::Transaction transaction;
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, KEY_SET_VALUE, key))
                           return rc;
                       PutValue(key.id, name, dwType,
                                std::string_view(reinterpret_cast<const char*>(lpData), cbData));
                       transaction.Commit();
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    return Guarded("RegDeleteValueW",
                   [&]() -> DWORD
                   {
                       winsim::machine::Transaction transaction;
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, KEY_SET_VALUE, key))
                           return rc;
                       if (!RemoveValue(key.id, NameOf(lpValueName)))
                           return ERROR_FILE_NOT_FOUND;
                       transaction.Commit();
                       return ERROR_SUCCESS;
                   });
}

WINSIM_EXPORT("advapi32.dll", RegQueryValueExW);
WINSIM_EXPORT("advapi32.dll", RegSetValueExW);
WINSIM_EXPORT("advapi32.dll", RegDeleteValueW);
