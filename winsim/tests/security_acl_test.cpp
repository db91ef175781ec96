// ACLs in their Windows layout: adding, reading and deleting entries.
#include "security_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace rxtest;

struct Buffer
{
    alignas(8) BYTE bytes[256] = {};
    PACL Acl() { return reinterpret_cast<PACL>(bytes); }
};

TEST(SecurityAcl, EntriesKeepTheirLayoutAndOrder)
{
    Buffer b;
    auto users = Sid(u"S-1-5-32-545"), admins = Sid(u"S-1-5-32-544");
    ASSERT_TRUE(InitializeAcl(b.Acl(), sizeof b.bytes, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(b.Acl(), ACL_REVISION, CONTAINER_INHERIT_ACE, 0x20019, admins.data()));
    ASSERT_TRUE(AddAccessDeniedAceEx(b.Acl(), ACL_REVISION, 0, 0x10000, users.data()));
    EXPECT_EQ(b.Acl()->AceCount, 2);

    void* raw = nullptr;
    ASSERT_TRUE(GetAce(b.Acl(), 0, &raw));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, CONTAINER_INHERIT_ACE);
    EXPECT_EQ(allowed->Header.AceSize, 8 + 16);
    EXPECT_EQ(allowed->Mask, 0x20019u);
    EXPECT_TRUE(EqualSid(&allowed->SidStart, admins.data()));
    ASSERT_TRUE(GetAce(b.Acl(), 1, &raw));
    EXPECT_EQ(static_cast<ACE_HEADER*>(raw)->AceType, ACCESS_DENIED_ACE_TYPE);
    EXPECT_FALSE(GetAce(b.Acl(), 2, &raw));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(GetAclInformation(b.Acl(), &size, sizeof size, AclSizeInformation));
    EXPECT_EQ(size.AceCount, 2u);
    EXPECT_EQ(size.AclBytesInUse, 8u + 24 + 24);

    ASSERT_TRUE(DeleteAce(b.Acl(), 0));
    ASSERT_TRUE(GetAce(b.Acl(), 0, &raw));
    EXPECT_EQ(static_cast<ACE_HEADER*>(raw)->AceType, ACCESS_DENIED_ACE_TYPE);
    EXPECT_TRUE(IsValidAcl(b.Acl()));
}

TEST(SecurityAcl, ObjectEntriesCarryOnlyThePresentGuids)
{
    Buffer b;
    auto sid = Sid(u"S-1-5-11");
    GUID type = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_TRUE(InitializeAcl(b.Acl(), sizeof b.bytes, ACL_REVISION_DS));
    ASSERT_TRUE(AddAccessAllowedObjectAce(b.Acl(), ACL_REVISION_DS, 0, 0x10, &type, nullptr, sid.data()));
    ASSERT_TRUE(AddAccessDeniedObjectAce(b.Acl(), ACL_REVISION_DS, 0, 0x20, nullptr, nullptr, sid.data()));

    void* raw = nullptr;
    ASSERT_TRUE(GetAce(b.Acl(), 0, &raw));
    auto* ace = static_cast<ACCESS_ALLOWED_OBJECT_ACE*>(raw);
    EXPECT_EQ(ace->Flags, static_cast<DWORD>(ACE_OBJECT_TYPE_PRESENT));
    EXPECT_EQ(ace->ObjectType, type);
    EXPECT_EQ(ace->Header.AceSize, 12 + 16 + 12);
    // With one GUID the SID sits where the second GUID would be.
    EXPECT_TRUE(EqualSid(&ace->InheritedObjectType, sid.data()));
    ASSERT_TRUE(GetAce(b.Acl(), 1, &raw));
    EXPECT_EQ(static_cast<ACE_HEADER*>(raw)->AceSize, 12 + 12);
    EXPECT_TRUE(EqualSid(&static_cast<ACCESS_DENIED_OBJECT_ACE*>(raw)->ObjectType, sid.data()));
}

TEST(SecurityAcl, RefusedAdditions)
{
    auto sid = Sid(u"S-1-5-18");
    BYTE badSid[12] = {9, 1};
    GUID type{};
    struct Case
    {
        const char* name;
        DWORD aclSize;
        BOOL (*add)(PACL, const BYTE*, const BYTE*, GUID*);
        DWORD expected;
    };
    const Case cases[] = {
        {"no room", 8 + 10,
         [](PACL a, const BYTE* s, const BYTE*, GUID*) { return AddAccessAllowedAceEx(a, ACL_REVISION, 0, 1, (PSID)s); },
         ERROR_ALLOTTED_SPACE_EXCEEDED},
        {"bad flags", 64,
         [](PACL a, const BYTE* s, const BYTE*, GUID*) { return AddAccessAllowedAceEx(a, ACL_REVISION, 0x40, 1, (PSID)s); },
         ERROR_INVALID_FLAGS},
        {"bad SID", 64,
         [](PACL a, const BYTE*, const BYTE* bad, GUID*) { return AddAccessDeniedAceEx(a, ACL_REVISION, 0, 1, (PSID)bad); },
         ERROR_INVALID_SID},
        {"object entry in a revision-2 list", 64,
         [](PACL a, const BYTE* s, const BYTE*, GUID* g) {
             return AddAccessAllowedObjectAce(a, ACL_REVISION, 0, 1, g, nullptr, (PSID)s);
         },
         ERROR_REVISION_MISMATCH},
    };
    for (const auto& c : cases)
    {
        Buffer b;
        ASSERT_TRUE(InitializeAcl(b.Acl(), c.aclSize, ACL_REVISION)) << c.name;
        EXPECT_FALSE(c.add(b.Acl(), sid.data(), badSid, &type)) << c.name;
        EXPECT_EQ(GetLastError(), c.expected) << c.name;
        EXPECT_EQ(b.Acl()->AceCount, 0) << c.name;
    }
    Buffer b;
    EXPECT_FALSE(InitializeAcl(b.Acl(), 4, ACL_REVISION));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(InitializeAcl(b.Acl(), 64, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
TEST(SecurityAcl, AddAceTakesEntriesOfALowerRevisionAndRefusesObjectEntriesWithout)
{
    auto system = Sid(u"S-1-5-18");
    Buffer source;
    ASSERT_TRUE(InitializeAcl(source.Acl(), sizeof source.bytes, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(source.Acl(), ACL_REVISION, 0x1F01FF, system.data()));
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(source.Acl(), 0, &entry));
    const DWORD entrySize = static_cast<ACE_HEADER*>(entry)->AceSize;

    Buffer target;
    ASSERT_TRUE(InitializeAcl(target.Acl(), sizeof target.bytes, ACL_REVISION_DS));
    ASSERT_TRUE(AddAce(target.Acl(), ACL_REVISION, MAXDWORD, entry, entrySize));
    EXPECT_EQ(target.Acl()->AceCount, 1);
    EXPECT_EQ(target.Acl()->AclRevision, ACL_REVISION_DS) << "an older entry does not lower the list";
    ASSERT_TRUE(AddAce(source.Acl(), ACL_REVISION_DS, 0, entry, entrySize));
    EXPECT_EQ(source.Acl()->AclRevision, ACL_REVISION_DS) << "a newer one raises it";

    // An entry revision below the list's adds, and the list keeps its own.
    struct Case
    {
        DWORD aclRevision, aceRevision;
    } cases[] = {{ACL_REVISION, 1}, {ACL_REVISION_DS, ACL_REVISION}};
    for (const auto& c : cases)
    {
        Buffer list;
        ASSERT_TRUE(InitializeAcl(list.Acl(), sizeof list.bytes, c.aclRevision));
        EXPECT_TRUE(AddAce(list.Acl(), c.aceRevision, MAXDWORD, entry, entrySize)) << c.aclRevision << "/" << c.aceRevision;
        EXPECT_EQ(list.Acl()->AclRevision, c.aclRevision) << c.aclRevision << "/" << c.aceRevision;
        EXPECT_EQ(list.Acl()->AceCount, 1) << c.aclRevision << "/" << c.aceRevision;
    }

    GUID type{1};
    ASSERT_TRUE(AddAccessAllowedObjectAce(target.Acl(), ACL_REVISION_DS, 0, 1, &type, nullptr, system.data()));
    ASSERT_TRUE(GetAce(target.Acl(), 1, &entry));
    Buffer old;
    ASSERT_TRUE(InitializeAcl(old.Acl(), sizeof old.bytes, ACL_REVISION));
    EXPECT_FALSE(AddAce(old.Acl(), ACL_REVISION, MAXDWORD, entry, static_cast<ACE_HEADER*>(entry)->AceSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "object entries need ACL_REVISION_DS";
    EXPECT_EQ(old.Acl()->AceCount, 0);
}
} // namespace
