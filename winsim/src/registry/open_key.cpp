// RegOpenKeyExW, RegCreateKeyExW, RegCloseKey, RegFlushKey.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "registry/descriptor.h"
#include "registry/guard.h"
#include "registry/keys.h"
#include "registry/names.h"

using namespace winsim::registry;

namespace
{
constinit winsim::StartList<KeyCreatedHook, 8> g_keyCreatedHooks{"key-created hooks"};

constexpr DWORD kCreateOptions =
    REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK;

// Grants `sam` on the key with the descriptor `sd` and returns a handle to it in *result.
DWORD OpenWithCheck(KeyId id, const std::string& sd, REGSAM sam, PHKEY result)
{
    ACCESS_MASK granted = 0;
    DWORD rc = CheckAccess(sd, RightsOf(sam), granted);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = NewHandle(id, granted);
    return ERROR_SUCCESS;
}

// The right to add a subkey to `key`: the handle's granted rights when it is the handle's
// own key, else the key's descriptor.
DWORD MayCreateUnder(HKEY handle, KeyId key, bool isHandleKey)
{
    OpenKey ignored;
    if (isHandleKey)
        return Resolve(handle, KEY_CREATE_SUB_KEY, ignored);
    ACCESS_MASK granted = 0;
    return CheckAccess(Descriptor(key).value_or(std::string()), KEY_CREATE_SUB_KEY, granted);
}

// The path and the descriptor of the key it leads to come from one statement, so an open that
// succeeds reads one state of the registry; only a failed one asks again whether the handle's
// own key is gone.
DWORD OpenKeyAt(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult)
{
    std::vector<std::u16string> names;
    if (DWORD rc = SplitPath(lpSubKey, names))
        return rc;
    OpenKey from;
    if (DWORD rc = Resolve(hKey, 0, from))
        return rc;
    ApplyView(from.id, Wants32BitView(samDesired), names);
    auto found = FindPath(from.id, names);
    if (!found)
    {
        DWORD rc = CheckNotDeleted(from);
        return rc ? rc : ERROR_FILE_NOT_FOUND;
    }
    return OpenWithCheck(found->id, found->sd, samDesired, phkResult);
}

DWORD CreateKeyAt(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpClass, REGSAM samDesired,
                  const SECURITY_ATTRIBUTES* attributes, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    winsim::machine::Transaction transaction;
    std::vector<std::u16string> names;
    OpenKey from;
    if (DWORD rc = ResolvePath(hKey, lpSubKey, samDesired, from, names))
        return rc;
    KeyId key = from.id;
    bool created = false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (auto child = FindChild(key, names[i]))
        {
            key = *child;
            continue;
        }
        // Before the first key this call makes: the whole path must fit below its hive.
        if (!created && Depth(key) + (names.size() - i) > kMaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
        if (DWORD rc = MayCreateUnder(hKey, key, key == from.id && !created))
            return rc;
        // The caller's attributes and class are for the key named; the keys on the way get
        // the default descriptor.
        bool last = i + 1 == names.size();
        std::string sd;
        DWORD error = ERROR_SUCCESS;
        if (!DescriptorForNewKey(Descriptor(key).value_or(std::string()), last ? attributes : nullptr, sd,
                                 error))
            return error;
        KeyId parent = key;
        key = AddChild(key, names[i], last && lpClass ? lpClass : u"", sd);
        created = true;
        for (auto hook : g_keyCreatedHooks)
            hook(parent, key, names[i]);
    }
    if (DWORD rc = OpenWithCheck(key, Descriptor(key).value_or(std::string()), samDesired, phkResult))
        return rc;
    transaction.Commit();
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

DWORD CloseKey(HKEY hKey)
{
    return IsPredefined(hKey) ? ERROR_SUCCESS : CloseKeyHandle(hKey);
}

// Every change is durable when its call returns; flushing only checks the handle.
DWORD FlushKey(HKEY hKey)
{
    OpenKey key;
    return ResolveLive(hKey, 0, key);
}
} // namespace

WINSIM_AT_START bool winsim::registry::AddKeyCreatedHook(KeyCreatedHook hook)
{
    g_keyCreatedHooks.Add(hook);
    return true;
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (ulOptions & ~REG_OPTION_OPEN_LINK)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegOpenKeyExW", [&] { return OpenKeyAt(hKey, lpSubKey, samDesired, phkResult); });
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (dwOptions & ~kCreateOptions)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegCreateKeyExW",
                   [&]
                   {
                       return CreateKeyAt(hKey, lpSubKey, lpClass, samDesired, lpSecurityAttributes,
                                          phkResult, lpdwDisposition);
                   });
}

LSTATUS RegCloseKey(HKEY hKey)
{
    return Guarded("RegCloseKey", [&] { return CloseKey(hKey); });
}

LSTATUS RegFlushKey(HKEY hKey)
{
    return Guarded("RegFlushKey", [&] { return FlushKey(hKey); });
}

WINSIM_EXPORT("advapi32.dll", RegOpenKeyExW);
WINSIM_EXPORT("advapi32.dll", RegCreateKeyExW);
WINSIM_EXPORT("advapi32.dll", RegCloseKey);
WINSIM_EXPORT("advapi32.dll", RegFlushKey);
