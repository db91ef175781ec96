// Registry keys as named objects: "MACHINE\...", "USERS\...", "CURRENT_USER\...",
// "CLASSES_ROOT\..." (optionally after "\\computer\" for this machine).
#include <winreg.h>

#include "core/text.h"
#include "security/named_security.h"
#include "winsim/unique_handle.h"

namespace winsim::security
{
namespace
{
struct Root
{
    const char16_t* name;
    HKEY key;
};

// Splits a key name into its root and path; false for a name of no known root.
bool Split(std::u16string_view name, HKEY& root, std::u16string& path)
{
    if (name.substr(0, 2) == u"\\\\")
    {
        auto slash = name.find(u'\\', 2);
        if (slash == std::u16string_view::npos)
            return false;
        name.remove_prefix(slash + 1);
    }
    const Root roots[] = {{u"MACHINE", HKEY_LOCAL_MACHINE},
                          {u"USERS", HKEY_USERS},
                          {u"CURRENT_USER", HKEY_CURRENT_USER},
                          {u"CLASSES_ROOT", HKEY_CLASSES_ROOT}};
    auto slash = name.find(u'\\');
    auto first = name.substr(0, slash);
    for (const auto& r : roots)
    {
        if (text::EqualNoCase(first, r.name))
        {
            root = r.key;
            path = slash == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(slash + 1));
            return true;
        }
    }
    return false;
}

ACCESS_MASK RightsFor(SECURITY_INFORMATION what, bool write)
{
    ACCESS_MASK rights = 0;
    if (what & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION))
        rights |= write ? ((what & OWNER_SECURITY_INFORMATION ? WRITE_OWNER : 0) |
                           (what & (DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION) ? WRITE_DAC : 0))
                        : READ_CONTROL;
    if (what & SACL_SECURITY_INFORMATION)
        rights |= ACCESS_SYSTEM_SECURITY;
    return rights;
}

DWORD Open(const std::u16string& name, ACCESS_MASK rights, winsim::UniqueKey& key)
{
    HKEY root;
    std::u16string path;
    if (!Split(name, root, path))
        return ERROR_INVALID_PARAMETER;
    return static_cast<DWORD>(RegOpenKeyExW(root, path.c_str(), 0, rights, key.Out()));
}

DWORD GetKeySecurity(const std::u16string& name, SECURITY_INFORMATION what, std::vector<BYTE>& sd)
{
    winsim::UniqueKey key;
    if (DWORD rc = Open(name, RightsFor(what, false), key))
        return rc;
    DWORD size = 0;
    LSTATUS rc = RegGetKeySecurity(key.Get(), what, nullptr, &size);
    if (rc == ERROR_INSUFFICIENT_BUFFER)
    {
        sd.assign(size, 0);
        rc = RegGetKeySecurity(key.Get(), what, sd.data(), &size);
        sd.resize(size);
    }
    return static_cast<DWORD>(rc);
}

DWORD SetKeySecurity(const std::u16string& name, SECURITY_INFORMATION what, const void* sd)
{
    winsim::UniqueKey key;
    if (DWORD rc = Open(name, RightsFor(what, true), key))
        return rc;
    LSTATUS rc = RegSetKeySecurity(key.Get(), what, const_cast<void*>(sd));
    return static_cast<DWORD>(rc);
}
} // namespace
} // namespace winsim::security

WINSIM_NAMED_SECURITY(SE_REGISTRY_KEY, winsim::security::GetKeySecurity, winsim::security::SetKeySecurity);
