// SIDs: text forms, well-known SIDs and the allocation functions.
#include "security_test_support.h"

#include "core/text.h"
#include "security/accounts.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace rxtest;
using winsim::text::ToUtf8;

// The text of a SID read back through both conversions; the conversion's error otherwise.
std::u16string RoundTrip(const std::u16string& text, DWORD* error)
{
    PSID sid = nullptr;
    *error = 0;
    if (!ConvertStringSidToSidW(text.c_str(), &sid))
    {
        *error = GetLastError();
        return {};
    }
    LPWSTR back = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(sid, &back));
    std::u16string result = back;
    LocalFree(back);
    LocalFree(sid);
    return result;
}

// The text of one of the machine's own accounts (its domain and the RID).
std::u16string MachineAccount(DWORD rid)
{
    return Text(winsim::security::MachineSid().data()) + u"-" + winsim::text::FromUtf8(std::to_string(rid));
}

TEST(SecuritySid, TextForms)
{
    struct Case
    {
        std::u16string text;
        std::u16string expected; // empty: refused with ERROR_INVALID_SID
    };
    const Case cases[] = {
        {u"LA", MachineAccount(DOMAIN_USER_RID_ADMIN)},
        {u"lg", MachineAccount(DOMAIN_USER_RID_GUEST)},
        {u"LAX", u""},
        {u"S-1-0-0", u"S-1-0-0"},
        {u"S-1-5-32-544", u"S-1-5-32-544"},
        {u"s-1-5-21-1-2-3-1000", u"S-1-5-21-1-2-3-1000"},
        {u"S-1-5-4294967295", u"S-1-5-4294967295"},
        {u"S-1-0x123456789ABC-7", u"S-1-0x123456789ABC-7"},
        {u"S-1-0x5-18", u"S-1-5-18"},
        {u"S-0x1-0XC-0x1a", u"S-1-12-26"},
        {u"BA", u"S-1-5-32-544"},
        {u"SY", u"S-1-5-18"},
        {u"WD", u"S-1-1-0"},
        {u"wD", u"S-1-1-0"},
        {u"sy", u"S-1-5-18"},
        {u"", u""},
        {u"S-2-5-18", u""},
        {u"S-1", u""},
        {u"S-1-5", u""},
        {u"S-1-5-", u""},
        {u"S-1-5--1", u""},
        {u"S-1-5-4294967296", u""},
        {u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", u""},
        {u"BAX", u""},
        {u"ZZ", u""},
    };
    for (const auto& c : cases)
    {
        DWORD error = 0;
        std::u16string back = RoundTrip(c.text, &error);
        EXPECT_EQ(ToUtf8(back), ToUtf8(c.expected)) << ToUtf8(c.text);
        EXPECT_EQ(error, c.expected.empty() ? static_cast<DWORD>(ERROR_INVALID_SID) : 0u) << ToUtf8(c.text);
    }
}

TEST(SecuritySid, WellKnownSids)
{
    auto domain = Sid(u"S-1-5-21-11-22-33");
    struct Case
    {
        WELL_KNOWN_SID_TYPE type;
        PSID domain;
        std::u16string expected; // empty: refused with ERROR_INVALID_PARAMETER
    };
    const Case cases[] = {
        {WinNullSid, nullptr, u"S-1-0-0"},
        {WinWorldSid, nullptr, u"S-1-1-0"},
        {WinCreatorOwnerSid, nullptr, u"S-1-3-0"},
        {WinNtAuthoritySid, nullptr, u"S-1-5"},
        {WinInteractiveSid, nullptr, u"S-1-5-4"},
        {WinAuthenticatedUserSid, nullptr, u"S-1-5-11"},
        {WinLocalSystemSid, nullptr, u"S-1-5-18"},
        {WinBuiltinDomainSid, nullptr, u"S-1-5-32"},
        {WinBuiltinAdministratorsSid, nullptr, u"S-1-5-32-544"},
        {WinBuiltinNetworkConfigurationOperatorsSid, nullptr, u"S-1-5-32-556"},
        {WinHighLabelSid, nullptr, u"S-1-16-12288"},
        {WinLogonIdsSid, nullptr, u""},
        {WinAccountAdministratorSid, nullptr, u""},
        {WinAccountAdministratorSid, domain.data(), u"S-1-5-21-11-22-33-500"},
        {WinAccountDomainUsersSid, domain.data(), u"S-1-5-21-11-22-33-513"},
        {static_cast<WELL_KNOWN_SID_TYPE>(500), nullptr, u""},
    };
    for (const auto& c : cases)
    {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        BOOL ok = CreateWellKnownSid(c.type, c.domain, buffer, &size);
        if (c.expected.empty())
        {
            EXPECT_FALSE(ok) << c.type;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.type;
            continue;
        }
        ASSERT_TRUE(ok) << c.type;
        EXPECT_EQ(ToUtf8(Text(buffer)), ToUtf8(c.expected)) << c.type;
        EXPECT_EQ(size, GetLengthSid(buffer)) << c.type;
        EXPECT_TRUE(IsWellKnownSid(buffer, c.type)) << c.type;
    }
}

TEST(SecuritySid, WellKnownSidSizeProtocol)
{
    DWORD size = 0;
    EXPECT_FALSE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 16u);
    BYTE small[12];
    size = sizeof small;
    EXPECT_FALSE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, small, &size));
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, small, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The size the first call gave, with still no buffer: a bad parameter, not a small buffer.
    size = 0;
    EXPECT_FALSE(CreateWellKnownSid(WinInteractiveSid, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 12u);
    EXPECT_FALSE(CreateWellKnownSid(WinInteractiveSid, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SecuritySid, SucceedingCallsLeaveTheLastError)
{
    static PSID sid = nullptr;
    static PSECURITY_DESCRIPTOR sd = nullptr;
    struct Case
    {
        const char* name;
        BOOL (*call)();
    } cases[] = {
        {"AllocateAndInitializeSid",
         [] {
             SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
             return AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
         }},
        {"ConvertStringSecurityDescriptorToSecurityDescriptorW",
         [] { return ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)", SDDL_REVISION_1, &sd, nullptr); }},
        {"IsValidSecurityDescriptor", [] { return IsValidSecurityDescriptor(sd); }},
        {"CopySid",
         [] {
             BYTE copy[SECURITY_MAX_SID_SIZE];
             return CopySid(sizeof copy, copy, sid);
         }},
    };
    for (const auto& c : cases)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.name;
    }
    FreeSid(sid);
    LocalFree(sd);
}

TEST(SecuritySid, AccountNamesGiveTheSidsTheirLookUpNames)
{
    struct Case
    {
        std::u16string name;
        std::u16string sid; // empty: ERROR_NONE_MAPPED
        std::u16string domain;
    };
    const std::u16string machine = winsim::security::ComputerName();
    const Case cases[] = {
        {u"Everyone", u"S-1-1-0", u""},
        {u"everyone", u"S-1-1-0", u""},
        {u"Authenticated Users", u"S-1-5-11", u"NT AUTHORITY"},
        {u"NT AUTHORITY\\Authenticated Users", u"S-1-5-11", u"NT AUTHORITY"},
        {u"CREATOR OWNER", u"S-1-3-0", u""},
        {u"NT AUTHORITY\\SYSTEM", u"S-1-5-18", u"NT AUTHORITY"},
        {u"SYSTEM", u"S-1-5-18", u"NT AUTHORITY"},
        {u"NT AUTHORITY\\LOCAL SERVICE", u"S-1-5-19", u"NT AUTHORITY"},
        {u"BUILTIN\\Users", u"S-1-5-32-545", u"BUILTIN"},
        {u"Administrators", u"S-1-5-32-544", u"BUILTIN"},
        {machine + u"\\User", MachineAccount(1000), machine},
        {u"User", MachineAccount(1000), machine},
        {u"ELSEWHERE\\Users", u"", u""},
        {u"ELSEWHERE\\User", u"", u""},
        {u"NT AUTHORITY\\Users", u"", u""},
        {u"BUILTIN\\Everyone", u"", u""},
        {u"BUILTIN\\", u"", u""},
        {u"Nobody", u"", u""},
    };
    // The look-ups read the account store on the caller's behalf: a standard user, who may not
    // open the store's keys, gets the same answers as the test's administrator.
    AddUser(u"viewer", u"S-1-5-21-7-7-7-1600", {u"Users"});
    for (const char16_t* caller : {u"", u"viewer"})
    {
        SCOPED_TRACE(ToUtf8(caller));
        std::optional<ActAs> as;
        if (*caller)
            as.emplace(caller);
        winsim::UniqueKey store;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WinSim\\Users", 0, KEY_READ, store.Out()),
                  ERROR_ACCESS_DENIED);
        for (const auto& c : cases)
        {
            BYTE sid[SECURITY_MAX_SID_SIZE];
            WCHAR domain[64];
            DWORD sidSize = sizeof sid, domainSize = 64;
            SID_NAME_USE use;
            BOOL ok = LookupAccountNameW(nullptr, c.name.c_str(), sid, &sidSize, domain, &domainSize, &use);
            if (c.sid.empty())
            {
                EXPECT_FALSE(ok) << ToUtf8(c.name);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED)) << ToUtf8(c.name);
                continue;
            }
            ASSERT_TRUE(ok) << ToUtf8(c.name);
            EXPECT_EQ(ToUtf8(Text(sid)), ToUtf8(c.sid)) << ToUtf8(c.name);
            EXPECT_EQ(ToUtf8(domain), ToUtf8(c.domain)) << ToUtf8(c.name);
        }
    }
}

TEST(SecuritySid, AllocateCompareCopyAndFree)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, users = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                         0, 0, &admins));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0,
                                         0, &users));
    EXPECT_EQ(ToUtf8(Text(admins)), "S-1-5-32-544");
    EXPECT_FALSE(EqualSid(admins, users));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(EqualPrefixSid(admins, users));
    BYTE copy[16];
    EXPECT_FALSE(CopySid(12, copy, admins));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(CopySid(sizeof copy, copy, admins));
    EXPECT_TRUE(EqualSid(copy, admins));
    EXPECT_EQ(*GetSidSubAuthority(copy, 1), 544u);
    EXPECT_EQ(*GetSidSubAuthorityCount(copy), 2);
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &users));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
    PSID authorityOnly = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 0, 0, 0, 0, 0, 0, 0, 0, 0, &authorityOnly));
    EXPECT_EQ(ToUtf8(Text(authorityOnly)), "S-1-5");
    FreeSid(authorityOnly);
    BYTE bad[12] = {9, 1};
    SetLastError(ERROR_INVALID_SID);
    EXPECT_FALSE(EqualSid(bad, admins));
    EXPECT_EQ(GetLastError(), 0u) << "the answer is the result, not the last error";
    SetLastError(ERROR_INVALID_SID);
    EXPECT_TRUE(EqualSid(admins, copy));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(FreeSid(admins), nullptr);
    FreeSid(users);
}
} // namespace
