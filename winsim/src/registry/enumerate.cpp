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

void Put(LPDWORD out, DWORD value)
{
    if (out)
        *out = value;
}

DWORD EnumKey(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameSize, LPWSTR className, LPDWORD classSize,
              PFILETIME written)
{
    OpenKey key;
    if (DWORD rc = Resolve(hKey, KEY_ENUMERATE_SUB_KEYS, key))
        return rc;
    Subkey child;
    if (DWORD rc = key.cursors->subkeys.Step(key.id, index, child, SubkeySteps))
        return rc;
    if (className && *classSize < child.className.size() + 1)
        return ERROR_MORE_DATA;
    if (DWORD copied = CopyName(child.name, name, nameSize))
        return copied;
    if (className)
        CopyName(child.className, className, classSize);
    if (written)
        *written = child.written;
    return ERROR_SUCCESS;
}

// A data buffer too small still gets the name, its length and the type, with the size the
// data needs; a name buffer too small gets only the type and that size.
DWORD EnumValue(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data,
                LPDWORD dataSize)
{
    OpenKey key;
    if (DWORD rc = Resolve(hKey, KEY_QUERY_VALUE, key))
        return rc;
    Value value;
    if (DWORD rc = key.cursors->values.Step(key.id, index, value, ValueSteps))
        return rc;
    Put(type, value.type);
    auto size = static_cast<DWORD>(value.data.size());
    if (DWORD copied = CopyName(value.name, name, nameSize))
    {
        Put(dataSize, size);
        return copied;
    }
    if (data && *dataSize < size)
    {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, value.data.data(), size);
    Put(dataSize, size);
    return ERROR_SUCCESS;
}

struct InfoOutputs
{
    LPWSTR className;
    LPDWORD classSize, subkeys, maxSubkeyLen, maxClassLen, values, maxValueNameLen, maxValueLen, sdSize;
    PFILETIME written;
};

DWORD QueryInfo(HKEY hKey, const InfoOutputs& out)
{
    OpenKey key;
    if (DWORD rc = ResolveLive(hKey, KEY_QUERY_VALUE, key))
        return rc;
    KeyInfo info = Info(key.id);
    if (out.className && *out.classSize != 0) // a class buffer of no characters gets nothing
    {
        if (CopyName(info.className, out.className, out.classSize) != ERROR_SUCCESS)
        {
            *out.classSize = static_cast<DWORD>(info.className.size());
            return ERROR_INSUFFICIENT_BUFFER;
        }
    }
    else if (!out.className)
    {
        Put(out.classSize, static_cast<DWORD>(info.className.size()));
    }
    Put(out.subkeys, info.subkeys);
    Put(out.maxSubkeyLen, info.maxSubkeyLen);
    Put(out.maxClassLen, info.maxClassLen);
    Put(out.values, info.values);
    Put(out.maxValueNameLen, info.maxValueNameLen);
    Put(out.maxValueLen, info.maxValueLen);
    if (out.sdSize)
    {
        *out.sdSize =
            static_cast<DWORD>(winsim::security::StoredBlob(winsim::security::StoredDescriptor(
                                                                Descriptor(key.id).value_or(std::string())))
                                   .size());
    }
    if (out.written)
        *out.written = info.written;
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    return Guarded(
        "RegEnumKeyExW",
        [&] { return EnumKey(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime); });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Guarded(
        "RegEnumValueW",
        [&] { return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData); });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    InfoOutputs out{
        lpClass,   lpcchClass,          lpcSubKeys,      lpcbMaxSubKeyLen,       lpcbMaxClassLen,
        lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime};
    return Guarded("RegQueryInfoKeyW", [&] { return Reading(hKey, [&] { return QueryInfo(hKey, out); }); });
}

WINSIM_EXPORT("advapi32.dll", RegEnumKeyExW);
WINSIM_EXPORT("advapi32.dll", RegEnumValueW);
WINSIM_EXPORT("advapi32.dll", RegQueryInfoKeyW);
