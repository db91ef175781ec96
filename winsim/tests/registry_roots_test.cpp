// What `winsim init` gives the registry: protected hives whose entries every new key inherits.
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include "core/machine_init.h"

namespace
{
using namespace rxtest;

std::u16string DaclText(HKEY key)
{
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::string sd(size, '\0');
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, sd.data(), &size) != ERROR_SUCCESS)
        return {};
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    std::u16string out(text);
    LocalFree(text);
    return out;
}

TEST(RegistryRoots, NewKeysInheritTheHiveEntries)
{
    // The test's machine has its account store under SOFTWARE already, and the tests before
    // this one in its process may have made SYSTEM (a hive, which stays) before the init
    // protected the machine's hives: the keys looked at are one the init makes below
    // HKEY_USERS, and one made below it after the init.
    winsim::init::RunAll(winsim::init::Options());
    Key settings, created;
    ASSERT_EQ(Open(HKEY_USERS, u".DEFAULT", settings, KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(Create(HKEY_USERS, u".DEFAULT\\RootsInherit\\Deeper", created), ERROR_SUCCESS);
    for (HKEY key : {settings.Get(), created.Get()})
    {
        std::u16string dacl = DaclText(key);
        EXPECT_NE(dacl.find(u";KR;;;BU)"), std::u16string::npos) << std::string(dacl.begin(), dacl.end());
        EXPECT_NE(dacl.find(u";KA;;;BA)"), std::u16string::npos) << std::string(dacl.begin(), dacl.end());
        EXPECT_NE(dacl.find(u"ID"), std::u16string::npos) << std::string(dacl.begin(), dacl.end());
    }
}
TEST(RegistryRoots, AFreshMachineHasTheKeysOfAFreshWindows)
{
    winsim::init::RunAll(winsim::init::Options());
    const std::pair<HKEY, const char16_t*> keys[] = {
        {HKEY_CLASSES_ROOT, u"CLSID"},
        {HKEY_CURRENT_CONFIG, u"Software"},
    };
    for (const auto& [root, path] : keys)
    {
        Key key;
        EXPECT_EQ(Open(root, path, key, KEY_READ), ERROR_SUCCESS) << std::string(path, path + std::char_traits<char16_t>::length(path));
    }
}
} // namespace
