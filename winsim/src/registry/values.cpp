// RegQueryValueExW, RegSetValueExW, RegDeleteValueW.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/guard.h"
#include "registry/keys.h"
#include "registry/names.h"

#include <cstring>

using namespace winsim::registry;

namespace
{
// One statement finds the key and the value, so that a query costs one lookup.
DWORD QueryValue(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    OpenKey key;
    if (DWORD rc = Resolve(hKey, KEY_QUERY_VALUE, key))
        return rc;
    bool keyFound = false;
    auto value = FindValue(key.id, NameOf(lpValueName), keyFound);
    if (!keyFound)
        return ERROR_KEY_DELETED;
    if (!value)
    {
        // A size-only query of a missing value reports no data.
        if (!lpData && lpcbData)
            *lpcbData = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    auto size = static_cast<DWORD>(value->data.size());
    // The capacity is read before the type is written: a caller may pass one DWORD for both.
    const DWORD capacity = lpcbData ? *lpcbData : 0;
    // The type and size come back also when the buffer is too small.
    if (lpType)
        *lpType = value->type;
    if (!lpData)
    {
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (capacity < size)
    {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, value->data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

DWORD SetValue(HKEY hKey, std::u16string_view name, DWORD type, const BYTE* data, DWORD size)
{
    winsim::machine::Transaction transaction;
    OpenKey key;
    if (DWORD rc = ResolveLive(hKey, KEY_SET_VALUE, key))
        return rc;
    PutValue(key.id, name, type, std::string_view(reinterpret_cast<const char*>(data), size));
    transaction.Commit();
    return ERROR_SUCCESS;
}

DWORD DeleteValue(HKEY hKey, LPCWSTR lpValueName)
{
    winsim::machine::Transaction transaction(winsim::machine::Space::Frees);
    OpenKey key;
    if (DWORD rc = ResolveLive(hKey, KEY_SET_VALUE, key))
        return rc;
    if (!RemoveValue(key.id, NameOf(lpValueName)))
        return ERROR_FILE_NOT_FOUND;
    transaction.Commit();
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegQueryValueExW",
                   [&] { return QueryValue(hKey, lpValueName, lpType, lpData, lpcbData); });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    auto name = NameOf(lpValueName);
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegSetValueExW", [&] { return SetValue(hKey, name, dwType, lpData, cbData); });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    return Guarded("RegDeleteValueW", [&] { return DeleteValue(hKey, lpValueName); });
}

WINSIM_EXPORT("advapi32.dll", RegQueryValueExW);
WINSIM_EXPORT("advapi32.dll", RegSetValueExW);
WINSIM_EXPORT("advapi32.dll", RegDeleteValueW);
