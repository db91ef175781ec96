// What `winsim init` writes for the registry: the descriptors of the two hives, which every
// key below passes on, and the keys every machine has, among them HKLM\SOFTWARE\WinSim for
// the machine's own settings.
#include <windows.h>
#include <sddl.h>
#include <winreg.h>

#include "core/machine_init.h"
#include "winsim/unique_handle.h"

#include <stdexcept>
#include <string>

namespace
{
// As Windows protects its hives: the system and administrators have full control, users may
// read, and whoever creates a key has full control of it.
constexpr char16_t kHiveSecurity[] =
    u"O:SYG:SYD:PAI(A;CIIO;KA;;;CO)(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";

void Check(LSTATUS rc, const char* what)
{
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error(std::string("registry: cannot ") + what + " (error " + std::to_string(rc) +
                                 ")");
}

void ProtectHive(HKEY hive)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kHiveSecurity, SDDL_REVISION_1, &sd, nullptr))
        Check(static_cast<LSTATUS>(GetLastError()), "build the hive descriptor");
    winsim::UniqueLocal owned(sd);
    Check(RegSetKeySecurity(
              hive, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd),
          "protect a hive");
}

void CreateKey(HKEY root, const char16_t* path)
{
    winsim::UniqueKey key;
    Check(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_READ, nullptr, key.Out(), nullptr),
          "create a root key");
}

void InitRegistryRoots(const winsim::init::Options&)
{
    ProtectHive(HKEY_LOCAL_MACHINE);
    ProtectHive(HKEY_USERS);
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes");
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WinSim");
    CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node");
    CreateKey(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet");
    CreateKey(HKEY_CLASSES_ROOT, u"CLSID");
    CreateKey(HKEY_CURRENT_CONFIG, u"Software");
    CreateKey(HKEY_USERS, u".DEFAULT");
}
} // namespace

WINSIM_INIT_STEP(10, InitRegistryRoots, "");
