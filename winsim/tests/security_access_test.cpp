// The access check: registry keys opened under DACLs by different users.
#include "security_test_support.h"

#include "core/text.h"
#include "security/access.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace rxtest;
using winsim::text::ToUtf8;

const std::u16string kPlainSid = u"S-1-5-21-1170312840-2704553190-4067325212-1101";

// Creates HKLM\Software\<name> with the descriptor of an SDDL text.
void CreateKey(const std::u16string& name, const std::u16string& sddl, REGSAM sam = KEY_READ)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
    winsim::UniqueLocal owned(sd);
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    rxtest::Key key;
    std::u16string path = u"Software\\" + name;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, sam, &sa, key.Out(), nullptr),
              ERROR_SUCCESS);
}

LSTATUS OpenKey(const std::u16string& name, REGSAM sam)
{
    rxtest::Key key;
    return rxtest::Open(HKEY_LOCAL_MACHINE, u"Software\\" + name, key, sam);
}

TEST(SecurityAccess, RegistryKeysOpenByTheirDacl)
{
    AddUser(u"Plain2", kPlainSid, {u"Users"});
    CreateKey(u"AdminsOnly", u"D:(A;;KA;;;BA)(A;;KA;;;SY)");
    CreateKey(u"DenyPlain", u"D:(D;;KA;;;" + kPlainSid + u")(A;;KR;;;WD)");
    CreateKey(u"ReadForUsers", u"D:(A;;KA;;;BA)(A;;KR;;;BU)");
    CreateKey(u"Empty", u"O:BAD:", READ_CONTROL); // only the owner's own rights
    CreateKey(u"Open", u"D:NO_ACCESS_CONTROL");
    struct Case
    {
        const char16_t* user; // null: the process's own, an administrator
        const char16_t* key;
        REGSAM sam;
        LSTATUS expected;
    };
    const Case cases[] = {
        {nullptr, u"AdminsOnly", KEY_ALL_ACCESS, ERROR_SUCCESS},
        {u"Plain2", u"AdminsOnly", KEY_READ, ERROR_ACCESS_DENIED},
        {u"SYSTEM", u"AdminsOnly", KEY_ALL_ACCESS, ERROR_SUCCESS},
        {nullptr, u"DenyPlain", KEY_READ, ERROR_SUCCESS},
        {nullptr, u"DenyPlain", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {u"Plain2", u"DenyPlain", KEY_QUERY_VALUE, ERROR_ACCESS_DENIED},
        {u"Plain2", u"ReadForUsers", KEY_READ, ERROR_SUCCESS},
        {u"Plain2", u"ReadForUsers", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {u"Plain2", u"ReadForUsers", GENERIC_READ, ERROR_SUCCESS},
        {u"Plain2", u"ReadForUsers", MAXIMUM_ALLOWED, ERROR_SUCCESS},
        {nullptr, u"Empty", KEY_READ, ERROR_ACCESS_DENIED},
        {u"Plain2", u"Open", KEY_ALL_ACCESS, ERROR_SUCCESS},
    };
    for (const auto& c : cases)
    {
        std::string label = ToUtf8(c.user ? c.user : u"self") + " " + ToUtf8(c.key);
        if (!c.user)
        {
            EXPECT_EQ(OpenKey(c.key, c.sam), c.expected) << label;
            continue;
        }
        ActAs scope(c.user);
        ASSERT_TRUE(scope.Ok()) << label;
        EXPECT_EQ(OpenKey(c.key, c.sam), c.expected) << label;
    }
}

TEST(SecurityAccess, OwnerMayAlwaysReadAndChangeTheDacl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"O:BAD:", SDDL_REVISION_1, &sd, nullptr));
    const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    ACCESS_MASK granted = 0;
    EXPECT_EQ(winsim::access::Check(sd, 0, READ_CONTROL | WRITE_DAC, mapping, &granted), ERROR_SUCCESS);
    EXPECT_EQ(granted, READ_CONTROL | WRITE_DAC);
    EXPECT_EQ(winsim::access::Check(sd, 0, KEY_QUERY_VALUE, mapping, &granted), ERROR_ACCESS_DENIED);
    LocalFree(sd);
}

TEST(SecurityAccess, NewObjectsInheritFromTheirParent)
{
    PSECURITY_DESCRIPTOR parent = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        u"D:(A;CI;KR;;;BU)(A;CIIO;GA;;;CO)(A;;KA;;;SY)", SDDL_REVISION_1, &parent, nullptr));
    const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    std::string child;
    DWORD error = 0;
    ASSERT_TRUE(winsim::access::NewObjectSecurity(nullptr, parent, true, mapping, child, error));
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(child.data(), SDDL_REVISION_1,
                                                                     OWNER_SECURITY_INFORMATION |
                                                                         DACL_SECURITY_INFORMATION,
                                                                     &text, nullptr));
    // The creator (an administrator) owns it through Administrators; CREATOR OWNER becomes
    // the owner for this key and passes on to its children as it was.
    EXPECT_EQ(ToUtf8(text), "O:BAD:AI(A;CIID;KR;;;BU)(A;ID;KA;;;BA)(A;CIIOID;GA;;;CO)");
    LocalFree(text);
    LocalFree(parent);
}
} // namespace
