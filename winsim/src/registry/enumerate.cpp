// RegEnumKeyExW, RegEnumValueW, RegQueryInfoKeyW.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "registry/descriptor.h"
#include "registry/guard.h"
#include "registry/keys.h"

#include <cstring>

using namespace winsim::registry;

namespace
{
// Copies a name with its terminator into a buffer of *capacity characters; on success
// *capacity becomes the length without the terminator, else ERROR_MORE_DATA leaves both alone.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD capacity)
{
    if (*capacity < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *capacity = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegEnumKeyExW",
                   [&]() -> DWORD
                   {
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, KEY_ENUMERATE_SUB_KEYS, key))
                           return rc;
                       auto child = ChildAt(key.id, dwIndex);
                       if (!child)
                           return ERROR_NO_MORE_ITEMS;
                       if (lpClass && *lpcchClass < child->className.size() + 1)
                           return ERROR_MORE_DATA;
                       if (DWORD rc = CopyName(child->name, lpName, lpcchName))
                           return rc;
                       if (lpClass)
                           CopyName(child->className, lpClass, lpcchClass);
                       if (lpftLastWriteTime)
                           *lpftLastWriteTime = child->written;
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegEnumValueW",
                   [&]() -> DWORD
                   {
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, KEY_QUERY_VALUE, key))
                           return rc;
                       auto value = ValueAt(key.id, dwIndex);
                       if (!value)
                           return ERROR_NO_MORE_ITEMS;
                       auto size = static_cast<DWORD>(value->data.size());
                       if (lpData && *lpcbData < size)
                       {
                           *lpcbData = size;
                           return ERROR_MORE_DATA;
                       }
                       if (DWORD rc = CopyName(value->name, lpValueName, lpcchValueName))
                           return rc;
                       if (lpType)
                           *lpType = value->type;
                       if (lpData)
                           std::memcpy(lpData, value->data.data(), size);
                       if (lpcbData)
                           *lpcbData = size;
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegQueryInfoKeyW",
                   [&]() -> DWORD
                   {
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, KEY_QUERY_VALUE, key))
                           return rc;
                       KeyInfo info = Info(key.id);
                       if (lpClass)
                       {
                           if (DWORD rc = CopyName(info.className, lpClass, lpcchClass))
                           {
                               *lpcchClass = static_cast<DWORD>(info.className.size());
                               return rc;
                           }
                       }
                       else if (lpcchClass)
                       {
                           *lpcchClass = static_cast<DWORD>(info.className.size());
                       }
                       auto put = [](LPDWORD out, DWORD v)
                       {
                           if (out)
                               *out = v;
                       };
                       put(lpcSubKeys, info.subkeys);
                       put(lpcbMaxSubKeyLen, info.maxSubkeyLen);
                       put(lpcbMaxClassLen, info.maxClassLen);
                       put(lpcValues, info.values);
                       put(lpcbMaxValueNameLen, info.maxValueNameLen);
                       put(lpcbMaxValueLen, info.maxValueLen);
                       if (lpcbSecurityDescriptor)
                       {
                           DescriptorParts parts;
                           ReadStoredDescriptor(Descriptor(key.id).value_or(std::string()), parts);
                           *lpcbSecurityDescriptor = static_cast<DWORD>(BuildDescriptor(parts).size());
                       }
                       if (lpftLastWriteTime)
                           *lpftLastWriteTime = info.written;
                       return ERROR_SUCCESS;
                   });
}

WINSIM_EXPORT("advapi32.dll", RegEnumKeyExW);
WINSIM_EXPORT("advapi32.dll", RegEnumValueW);
WINSIM_EXPORT("advapi32.dll", RegQueryInfoKeyW);
