// RegDeleteKeyW, RegDeleteKeyExW.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "registry/guard.h"
#include "registry/keys.h"

using namespace winsim::registry;

namespace
{
constinit winsim::StartList<KeyDeleteGuard, 8> g_keyDeleteGuards{"key-delete guards"};

bool IsHive(KeyId key)
{
    if (key == kLocalMachine || key == kUsers)
        return true;
    auto parent = ParentOf(key);
    if (parent == kUsers)
        return true;
    if (parent != kLocalMachine)
        return false;
    for (const char16_t* hive : {u"SOFTWARE", u"SYSTEM", u"SAM", u"SECURITY", u"HARDWARE"})
        if (FindChild(kLocalMachine, hive) == key)
            return true;
    return false;
}

DWORD DeleteKey(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired)
{
    winsim::machine::Transaction transaction(winsim::machine::Space::Frees);
    std::vector<std::u16string> names;
    OpenKey from;
    if (DWORD rc = ResolvePath(hKey, lpSubKey, samDesired, from, names))
        return rc;
    // The predefined roots stay, and so do the hives: the machine's below
    // HKEY_LOCAL_MACHINE and those below HKEY_USERS (.DEFAULT and each user's), however
    // they are reached.
    if (names.empty() && from.predefined)
        return ERROR_ACCESS_DENIED;
    auto target = Walk(from.id, names);
    if (!target)
        return ERROR_FILE_NOT_FOUND;
    if (IsHive(*target))
        return ERROR_ACCESS_DENIED;
    for (auto guard : g_keyDeleteGuards)
        if (DWORD rc = guard(*target))
            return rc;
    ACCESS_MASK granted = 0;
    if (DWORD rc = CheckAccess(Descriptor(*target).value_or(std::string()), DELETE, granted))
        return rc;
    // Windows refuses to delete a key that still has subkeys.
    if (HasChildren(*target))
        return ERROR_ACCESS_DENIED;
    RemoveKey(*target);
    transaction.Commit();
    return ERROR_SUCCESS;
}
} // namespace

WINSIM_AT_START bool winsim::registry::AddKeyDeleteGuard(KeyDeleteGuard guard)
{
    g_keyDeleteGuards.Add(guard);
    return true;
}

LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegDeleteKeyExW", [&] { return DeleteKey(hKey, lpSubKey, samDesired); });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    return RegDeleteKeyExW(hKey, lpSubKey, 0, 0);
}

WINSIM_EXPORT("advapi32.dll", RegDeleteKeyW);
WINSIM_EXPORT("advapi32.dll", RegDeleteKeyExW);
