// Security descriptors: the two forms, their conversions and the SDDL text.
#include "security_test_support.h"

#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace rxtest;
using winsim::text::ToUtf8;

TEST(SecurityDescriptor, AbsoluteToSelfRelativeAndBack)
{
    auto owner = Sid(u"S-1-5-32-544"), group = Sid(u"S-1-5-18");
    alignas(8) BYTE aclBytes[64];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, owner.data()));
    SECURITY_DESCRIPTOR absolute;
    ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&absolute, owner.data(), FALSE));
    ASSERT_TRUE(SetSecurityDescriptorGroup(&absolute, group.data(), TRUE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE));

    DWORD size = 0;
    EXPECT_FALSE(MakeSelfRelativeSD(&absolute, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 20u + acl->AclSize + 16 + 12); // the whole ACL as sized, then owner and group
    const DWORD needed = size;
    std::vector<BYTE> relative(size + 4);
    size = needed + 4;
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, relative.data(), &size));
    EXPECT_EQ(size, needed + 4) << "a larger buffer keeps the length given";
    size = needed;
    EXPECT_EQ(GetSecurityDescriptorLength(relative.data()), size);
    EXPECT_FALSE(MakeSelfRelativeSD(relative.data(), relative.data(), &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DESCRIPTOR_FORMAT));

    PSID readOwner = nullptr;
    BOOL defaulted = TRUE, present = FALSE;
    PACL readDacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(relative.data(), &readOwner, &defaulted));
    EXPECT_TRUE(EqualSid(readOwner, owner.data()));
    EXPECT_FALSE(defaulted);
    ASSERT_TRUE(GetSecurityDescriptorDacl(relative.data(), &present, &readDacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(std::memcmp(readDacl, acl, acl->AclSize), 0);
    EXPECT_FALSE(SetSecurityDescriptorDacl(relative.data(), TRUE, acl, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));

    // Back to the absolute form: every size first, then the parts.
    SECURITY_DESCRIPTOR again;
    DWORD sdSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    EXPECT_FALSE(MakeAbsoluteSD(relative.data(), &again, &sdSize, nullptr, &daclSize, nullptr, &saclSize, nullptr,
                                &ownerSize, nullptr, &groupSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(daclSize, acl->AclSize);
    EXPECT_EQ(saclSize, 0u);
    std::vector<BYTE> dacl(daclSize), ownerCopy(ownerSize), groupCopy(groupSize);
    ASSERT_TRUE(MakeAbsoluteSD(relative.data(), &again, &sdSize, reinterpret_cast<PACL>(dacl.data()), &daclSize,
                               nullptr, &saclSize, ownerCopy.data(), &ownerSize, groupCopy.data(), &groupSize));
    EXPECT_TRUE(EqualSid(again.Owner, owner.data()));
    EXPECT_EQ(again.Control & SE_GROUP_DEFAULTED, SE_GROUP_DEFAULTED);
    EXPECT_TRUE(IsValidSecurityDescriptor(&again));
}

// The text of a descriptor read back from the descriptor its text gives.
std::u16string ThroughDescriptor(const std::u16string& text, DWORD* error)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ULONG size = 0;
    *error = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &sd, &size))
    {
        *error = GetLastError();
        return {};
    }
    EXPECT_EQ(size, GetSecurityDescriptorLength(sd));
    LPWSTR back = nullptr;
    ULONG length = 0;
    const SECURITY_INFORMATION all = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                     DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, all, &back, &length))
    {
        *error = GetLastError();
        LocalFree(sd);
        return {};
    }
    std::u16string result = back;
    EXPECT_EQ(length, result.size() + 1);
    LocalFree(back);
    LocalFree(sd);
    return result;
}

TEST(SecurityDescriptor, SddlText)
{
    struct Case
    {
        std::u16string text;
        std::u16string expected; // empty: refused with `error`
        DWORD error;
    };
    const Case cases[] = {
        {u"O:BAG:SYD:P(A;CI;KA;;;BA)(D;;0x10000;;;WD)", u"O:BAG:SYD:P(A;CI;KA;;;BA)(D;;SD;;;WD)", 0},
        {u"D:(A;OICI;GA;;;SY)(A;;FR;;;BU)", u"D:(A;OICI;GA;;;SY)(A;;FR;;;BU)", 0},
        {u"D:AI(A;ID;0x1f0001;;;S-1-5-21-1-2-3-1000)", u"D:AI(A;ID;0x1f0001;;;S-1-5-21-1-2-3-1000)", 0},
        {u"D:(A;;CCDCRPWP;;;AU)", u"D:(A;;CCDCRPWP;;;AU)", 0},
        {u"D:(OA;;CC;bf967aba-0de6-11d0-a285-00aa003049e2;;AU)",
         u"D:(OA;;CC;bf967aba-0de6-11d0-a285-00aa003049e2;;AU)", 0},
        {u"D:", u"D:", 0},
        {u"S:(AU;SAFA;GA;;;WD)", u"S:(AU;SAFA;GA;;;WD)", 0},
        {u"O:wDG:sy", u"O:WDG:SY", 0},
        {u"D: P (A;CI;KA;;;BA) (D;;GA;;;WD)", u"D:P(A;CI;KA;;;BA)(D;;GA;;;WD)", 0},
        {u"O:SYG:S-1-5-21-93476-23408-4576D:(A;NP;GAGXGWGR;;;SU)(A;IOID;CCDC;;;SU)"
         u"(D;OICI;0xffffffff;;;S-1-5-21-93476-23408-4576)S:(AU;OICINPIOIDSAFA;CCDCLCSWRPRC;;;SU)"
         u"(AU;NPSA;0x12019f;;;SU)",
         u"O:SYG:S-1-5-21-93476-23408-4576D:(A;NP;GAGRGWGX;;;SU)(A;IOID;CCDC;;;SU)"
         u"(D;OICI;0xffffffff;;;S-1-5-21-93476-23408-4576)S:(AU;OICINPIOIDSAFA;CCDCLCSWRPRC;;;SU)"
         u"(AU;NPSA;0x12019f;;;SU)",
         0},
        {u"S:(ML;;NWNR;;;S-1-16-12288)", u"S:(ML;;NWNR;;;HI)", 0},
        {u"O:S-1-5-32-544D:(A;;FA;;;WD)", u"O:BAD:(A;;FA;;;WD)", 0},
        {u"O:S-1-0x5-32-544G:LA", u"O:BAG:LA", 0},
        {u"D:( D;;GA;;;WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D; ;GA;;;WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D;; GA;;;WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D;;GA; ;;WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D;;GA;; ;WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D;;GA;;; WD)", u"D:(D;;GA;;;WD)", 0},
        {u"D:(D;;GA;;;WD )", u"D:(D;;GA;;;WD)", 0},
        {u"D:(A; CI;KA;;;BA)", u"D:(A;CI;KA;;;BA)", 0},
        {u"D:(D ;;GA;;;WD)", u"", ERROR_INVALID_ACL},
        {u"D:(D;;GA ;;;WD)", u"", ERROR_INVALID_ACL},
        {u"D:(A;;65536;;;WD)", u"D:(A;;SD;;;WD)", 0},
        {u"D:(A;;020000000000;;;WD)", u"D:(A;;GR;;;WD)", 0},
        {u"D:(A;;0X10000;;;WD)", u"D:(A;;SD;;;WD)", 0},
        {u"D:(A;;RC0x10000;;;WD)", u"D:(A;;SDRC;;;WD)", 0},
        {u"D:(A;;0x10000RC;;;WD)", u"D:(A;;SDRC;;;WD)", 0},
        {u"D:NO_ACCESS_CONTROL", u"", ERROR_INVALID_ACL},
        {u"D:(A;;XX;;;BA)", u"", ERROR_INVALID_ACL},
        {u"D:(A;;0x100000000;;;BA)", u"", ERROR_INVALID_ACL},
        {u"D:(A;;09;;;BA)", u"", ERROR_INVALID_ACL},
        {u"D:(A;;GA;;;BA", u"", ERROR_INVALID_ACL},
        {u"D:(Q;;GA;;;BA)", u"", ERROR_INVALID_ACL},
        {u"D:(A;;GA;bf967aba-0de6-11d0-a285-00aa003049e2;;BA)", u"", ERROR_INVALID_ACL},
        {u"O:ZZ", u"", ERROR_INVALID_PARAMETER},
        {u"Q:BA", u"", ERROR_INVALID_PARAMETER},
        {u"D:(A;;GA;;;BA)D:(A;;GA;;;BA)", u"", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        DWORD error = 0;
        EXPECT_EQ(ToUtf8(ThroughDescriptor(c.text, &error)), ToUtf8(c.expected)) << ToUtf8(c.text);
        EXPECT_EQ(error, c.error) << ToUtf8(c.text);
    }
}

TEST(SecurityDescriptor, SddlPartsAndRevision)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"O:SYD:(A;;GA;;;BA)", SDDL_REVISION_1, &sd,
                                                                     nullptr));
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                     &text, nullptr));
    EXPECT_EQ(ToUtf8(text), "D:(A;;GA;;;BA)");
    LocalFree(text);
    EXPECT_FALSE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, 2, DACL_SECURITY_INFORMATION, &text,
                                                                      nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
    LocalFree(sd);
}
} // namespace
