// What `winsim init` writes for the registry: the keys every machine has, among them
// HKLM\SOFTWARE\WinSim for the machine's own settings.
#include <winreg.h>

#include "core/machine_init.h"

#include <stdexcept>
#include <string>

namespace
{
void CreateKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("registry: cannot create a root key (error " + std::to_string(rc) + ")");
    RegCloseKey(key);
}

void InitRegistryRoots(const winsim::init::Options&)
{
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes");
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WinSim");
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node");
    CreateKey(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet");
    CreateKey(HKEY_USERS, u".DEFAULT");
}
} // namespace

WINSIM_INIT_STEP(10, InitRegistryRoots, "");
