// The ATL security classes over the layer: SIDs, DACLs, descriptors, attributes, privileges.
#include <atlcom.h>
#include <atlsecurity.h>

#include <gtest/gtest.h>

#include "winsim/unique_handle.h"

#include <cstdlib>
#include <string>

namespace
{
using namespace ATL;

std::string Utf8(const std::u16string& text)
{
    return std::string(text.begin(), text.end()); // ASCII in these tests
}

TEST(AtlSecurity, SidsByAccountAndWellKnown)
{
    EXPECT_EQ(Utf8(Sids::Admins().Sid()), "S-1-5-32-544");
    EXPECT_EQ(Utf8(Sids::Admins().AccountName()), "Administrators");
    EXPECT_EQ(Utf8(Sids::Admins().Domain()), "BUILTIN");
    EXPECT_EQ(Utf8(Sids::System().AccountName()), "SYSTEM");
    CSid user(u"User");
    EXPECT_TRUE(user.IsValid());
    EXPECT_EQ(user.GetSubAuthority(4), 1000u);
    EXPECT_EQ(user.SidNameUse(), SidTypeUser);
    EXPECT_TRUE(user.EqualPrefix(CSid(u"None")));
    EXPECT_EQ(CSid(*Sids::Users().GetPSID()), Sids::Users());
    EXPECT_NE(Sids::Users(), Sids::Guests());
    EXPECT_THROW(CSid(u"NoSuchAccount"), CAtlException);
    EXPECT_FALSE(CSid().IsValid());
    EXPECT_THROW(Sids::Users().GetSubAuthority(2), CAtlException);
}

TEST(AtlSecurity, DaclKeepsItsEntriesInOrder)
{
    CDacl dacl;
    GUID type = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_TRUE(dacl.AddAllowedAce(Sids::Admins(), 0x1F0001));
    EXPECT_TRUE(dacl.AddDeniedAce(Sids::World(), DELETE, CONTAINER_INHERIT_ACE));
    EXPECT_TRUE(dacl.AddAllowedAce(Sids::Users(), 0x10, 0, &type, nullptr));
    EXPECT_FALSE(dacl.AddAllowedAce(CSid(), 1));
    EXPECT_FALSE(dacl.AddAllowedAce(Sids::Users(), 1, 0x80));
    ASSERT_EQ(dacl.GetAceCount(), 3u);

    // Through the Windows form and back.
    CDacl copy(*dacl.GetPACL());
    struct Row
    {
        CSid sid;
        ACCESS_MASK mask;
        BYTE type;
        BYTE flags;
    };
    const Row rows[] = {{Sids::Admins(), 0x1F0001, ACCESS_ALLOWED_ACE_TYPE, 0},
                        {Sids::World(), DELETE, ACCESS_DENIED_ACE_TYPE, CONTAINER_INHERIT_ACE},
                        {Sids::Users(), 0x10, ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0}};
    for (UINT i = 0; i < 3; ++i)
    {
        CSid sid;
        ACCESS_MASK mask = 0;
        BYTE aceType = 0, flags = 0;
        GUID objectType{};
        copy.GetAclEntry(i, &sid, &mask, &aceType, &flags, &objectType);
        EXPECT_EQ(sid, rows[i].sid) << i;
        EXPECT_EQ(mask, rows[i].mask) << i;
        EXPECT_EQ(aceType, rows[i].type) << i;
        EXPECT_EQ(flags, rows[i].flags) << i;
        if (i == 2)
        {
            EXPECT_EQ(objectType, type);
        }
    }
    EXPECT_THROW(copy.GetAclEntry(3, nullptr), CAtlException);
    EXPECT_TRUE(copy.RemoveAces(Sids::World()));
    EXPECT_EQ(copy.GetAceCount(), 2u);
    copy.SetNull();
    EXPECT_EQ(copy.GetPACL(), nullptr);
}

TEST(AtlSecurity, DescriptorAndAttributes)
{
    CDacl dacl;
    dacl.AddAllowedAce(Sids::Admins(), KEY_ALL_ACCESS);
    CSecurityDesc desc;
    desc.SetDacl(dacl);
    desc.SetOwner(Sids::Admins());
    std::u16string text;
    ASSERT_TRUE(desc.ToString(&text));
    EXPECT_EQ(Utf8(text), "O:BAD:(A;;KA;;;BA)");
    EXPECT_FALSE(desc.IsSelfRelative());

    CSecurityAttributes sa(desc, true);
    EXPECT_EQ(sa.nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_TRUE(sa.bInheritHandle);
    ASSERT_NE(sa.lpSecurityDescriptor, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(sa.lpSecurityDescriptor, &control, &revision));
    EXPECT_EQ(control & (SE_SELF_RELATIVE | SE_DACL_PRESENT), SE_SELF_RELATIVE | SE_DACL_PRESENT);

    // The copy points at its own descriptor.
    CSecurityAttributes copy(sa);
    EXPECT_NE(copy.lpSecurityDescriptor, sa.lpSecurityDescriptor);
    CSecurityDesc back(*static_cast<const SECURITY_DESCRIPTOR*>(copy.lpSecurityDescriptor));
    CDacl read;
    bool present = false;
    ASSERT_TRUE(back.GetDacl(&read, &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(read.GetAceCount(), 1u);

    CSecurityDesc parsed;
    EXPECT_TRUE(parsed.FromString(u"D:P(A;;GA;;;SY)"));
    SECURITY_DESCRIPTOR_CONTROL parsedControl = 0;
    ASSERT_TRUE(parsed.GetControl(&parsedControl));
    EXPECT_EQ(parsedControl & SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    EXPECT_FALSE(parsed.FromString(u"D:(A;;GA;;;"));
    CSecurityAttributes empty;
    EXPECT_EQ(empty.nLength, 0u);
    EXPECT_EQ(empty.lpSecurityDescriptor, nullptr);
}

TEST(AtlSecurity, TokenPrivileges)
{
    CTokenPrivileges privileges;
    EXPECT_TRUE(privileges.Add(u"SeDebugPrivilege", true));
    EXPECT_TRUE(privileges.Add(u"SeBackupPrivilege", false));
    EXPECT_FALSE(privileges.Add(u"SeNoSuchPrivilege", true));
    EXPECT_TRUE(privileges.Add(u"SeDebugPrivilege", false)); // changes the entry
    ASSERT_EQ(privileges.GetCount(), 2u);
    EXPECT_EQ(privileges.GetLength(), 4u + 2 * 12);
    const TOKEN_PRIVILEGES* tp = privileges.GetPTOKEN_PRIVILEGES();
    EXPECT_EQ(tp->PrivilegeCount, 2u);
    EXPECT_EQ(tp->Privileges[0].Luid.LowPart, 20u);
    EXPECT_EQ(tp->Privileges[0].Attributes, 0u);
    DWORD attributes = 1;
    EXPECT_TRUE(privileges.LookupPrivilege(u"SeBackupPrivilege", &attributes));
    EXPECT_EQ(attributes, 0u);
    EXPECT_TRUE(privileges.Delete(u"SeBackupPrivilege"));
    EXPECT_EQ(privileges.GetCount(), 1u);
    privileges.DeleteAll();
    EXPECT_EQ(privileges.GetPTOKEN_PRIVILEGES()->PrivilegeCount, 0u);
    EXPECT_EQ(privileges.GetLength(), static_cast<UINT>(sizeof(TOKEN_PRIVILEGES)));
}

TEST(AtlSecurity, NamedRegistryKeyDacl)
{
    winsim::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AtlNamed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.Out(), nullptr),
              ERROR_SUCCESS);
    key.Reset();
    CDacl dacl;
    dacl.AddAllowedAce(Sids::Admins(), KEY_ALL_ACCESS, CONTAINER_INHERIT_ACE);
    dacl.AddAllowedAce(Sids::Users(), KEY_READ);
    ASSERT_TRUE(AtlSetDacl(u"MACHINE\\SOFTWARE\\AtlNamed", SE_REGISTRY_KEY, dacl));
    CDacl read;
    ASSERT_TRUE(AtlGetDacl(u"MACHINE\\SOFTWARE\\AtlNamed", SE_REGISTRY_KEY, &read));
    ASSERT_EQ(read.GetAceCount(), 2u);
    CSid sid;
    ACCESS_MASK mask = 0;
    read.GetAclEntry(1, &sid, &mask);
    EXPECT_EQ(sid, Sids::Users());
    EXPECT_EQ(mask, static_cast<ACCESS_MASK>(KEY_READ));
    EXPECT_FALSE(AtlGetDacl(u"MACHINE\\SOFTWARE\\NoSuchKey", SE_REGISTRY_KEY, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(AtlGetDacl(u"NOWHERE\\X", SE_REGISTRY_KEY, &read));
}

TEST(AtlSecurity, CurrentUserSid)
{
    PSID sid = nullptr;
    ASSERT_EQ(CSecurityDescriptor::GetCurrentUserSID(&sid), S_OK);
    EXPECT_EQ(CSid(*static_cast<const SID*>(sid)), CSid(u"User"));
    std::free(sid);
    EXPECT_EQ(CSecurityDescriptor::GetCurrentUserSID(nullptr), E_POINTER);
}
} // namespace
