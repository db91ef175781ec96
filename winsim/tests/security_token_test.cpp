// Tokens: what the machine's users get, membership, privileges and impersonation.
#include "security_test_support.h"

#include "core/text.h"
#include "security/token.h"
#include "winsim/unique_handle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace rxtest;
using winsim::text::ToUtf8;

using OwnedHandle = winsim::UniqueHandle;

std::vector<BYTE> Info(HANDLE token, TOKEN_INFORMATION_CLASS what)
{
    DWORD size = 0;
    EXPECT_FALSE(GetTokenInformation(token, what, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> data(size);
    EXPECT_TRUE(GetTokenInformation(token, what, data.data(), size, &size));
    return data;
}

DWORD PrivilegeState(HANDLE token, const char16_t* name)
{
    LUID luid;
    EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name, &luid));
    auto data = Info(token, TokenPrivileges);
    DWORD count;
    std::memcpy(&count, data.data(), 4);
    for (DWORD i = 0; i < count; ++i)
    {
        LUID_AND_ATTRIBUTES entry;
        std::memcpy(&entry, data.data() + 4 + 12 * i, sizeof entry);
        if (entry.Luid.LowPart == luid.LowPart)
            return entry.Attributes;
    }
    return 0xFFFFFFFF; // not held
}

bool IsMember(const std::u16string& sid)
{
    auto bytes = Sid(sid);
    BOOL member = TRUE;
    EXPECT_TRUE(CheckTokenMembership(nullptr, bytes.data(), &member));
    return member != FALSE;
}

TEST(SecurityToken, TheFirstUserIsAnInteractiveAdministrator)
{
    OwnedHandle token;
    ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, token.Out()));
    auto user = Info(token.Get(), TokenUser);
    PSID sid;
    std::memcpy(&sid, user.data(), sizeof sid);
    EXPECT_EQ(ToUtf8(Text(sid)).rfind("S-1-5-21-", 0), 0u);
    EXPECT_EQ(*GetSidSubAuthority(sid, 4), 1000u);
    EXPECT_EQ(ToUtf8(winsim::security::CurrentUserSidString()), ToUtf8(Text(sid)));

    auto groups = Info(token.Get(), TokenGroups);
    DWORD count;
    std::memcpy(&count, groups.data(), 4);
    auto admins = Sid(u"S-1-5-32-544");
    DWORD adminAttributes = 0;
    for (DWORD i = 0; i < count; ++i)
    {
        SID_AND_ATTRIBUTES entry;
        std::memcpy(&entry, groups.data() + 8 + 16 * i, sizeof entry);
        if (EqualSid(entry.Sid, admins.data()))
            adminAttributes = entry.Attributes;
    }
    EXPECT_EQ(adminAttributes & (SE_GROUP_ENABLED | SE_GROUP_OWNER), SE_GROUP_ENABLED | SE_GROUP_OWNER);
    EXPECT_TRUE(IsMember(u"S-1-5-32-544"));
    EXPECT_TRUE(IsMember(u"S-1-5-32-545"));
    EXPECT_TRUE(IsMember(u"S-1-5-4"));
    EXPECT_FALSE(IsMember(u"S-1-5-32-546"));
    EXPECT_FALSE(IsMember(u"S-1-5-18"));
    EXPECT_EQ(PrivilegeState(token.Get(), u"SeChangeNotifyPrivilege") & SE_PRIVILEGE_ENABLED, SE_PRIVILEGE_ENABLED);
    EXPECT_EQ(PrivilegeState(token.Get(), u"SeDebugPrivilege"), 0u);
    EXPECT_EQ(PrivilegeState(token.Get(), u"SeTcbPrivilege"), 0xFFFFFFFFu);

    DWORD session = 99, size = 0;
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenSessionId, &session, sizeof session, &size));
    EXPECT_EQ(session, 1u);
    OwnedHandle noQuery;
    ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_ADJUST_PRIVILEGES, noQuery.Out()));
    EXPECT_FALSE(GetTokenInformation(noQuery.Get(), TokenSessionId, &session, sizeof session, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(SecurityToken, MembershipFollowsTheEffectiveToken)
{
    AddUser(u"Plain", u"S-1-5-21-1170312840-2704553190-4067325212-1001", {u"Users"});
    AddUser(u"Filtered", u"S-1-5-21-1170312840-2704553190-4067325212-1002", {u"Users", u"Administrators"},
            {u"Administrators"});
    AddUser(u"Operator", u"S-1-5-21-1170312840-2704553190-4067325212-1003", {u"Users", u"S-1-5-32-551"});
    struct Case
    {
        const char16_t* user; // null: the process's own token
        const char16_t* sid;
        bool member;
    };
    const Case cases[] = {
        {nullptr, u"S-1-5-32-544", true},
        {u"Plain", u"S-1-5-32-544", false},
        {u"Plain", u"S-1-5-32-545", true},
        {u"Plain", u"S-1-5-21-1170312840-2704553190-4067325212-1001", true},
        {u"Filtered", u"S-1-5-32-544", false},
        {u"Filtered", u"S-1-5-32-545", true},
        {u"Operator", u"S-1-5-32-551", true},
        {u"SYSTEM", u"S-1-5-18", true},
        {u"SYSTEM", u"S-1-5-32-544", true},
        {u"SYSTEM", u"S-1-5-4", false},
    };
    for (const auto& c : cases)
    {
        std::string label = ToUtf8(c.user ? c.user : u"self") + " " + ToUtf8(c.sid);
        if (!c.user)
        {
            EXPECT_EQ(IsMember(c.sid), c.member) << label;
            continue;
        }
        ActAs scope(c.user);
        ASSERT_TRUE(scope.Ok()) << label;
        EXPECT_EQ(IsMember(c.sid), c.member) << label;
    }
    EXPECT_TRUE(IsMember(u"S-1-5-32-544")); // reverted
}

TEST(SecurityToken, ThreadTokenFollowsImpersonation)
{
    OwnedHandle token;
    EXPECT_FALSE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, token.Out()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    OwnedHandle impersonation;
    ASSERT_TRUE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, impersonation.Out()));
    TOKEN_TYPE type{};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(impersonation.Get(), TokenType, &type, sizeof type, &size));
    EXPECT_EQ(type, TokenImpersonation);
    BOOL member = FALSE;
    auto admins = Sid(u"S-1-5-32-544");
    EXPECT_TRUE(CheckTokenMembership(impersonation.Get(), admins.data(), &member));
    EXPECT_TRUE(member);
    ASSERT_TRUE(RevertToSelf());
    EXPECT_FALSE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, token.Out()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));

    // A primary token is no answer to CheckTokenMembership.
    OwnedHandle primary;
    ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, primary.Out()));
    EXPECT_FALSE(CheckTokenMembership(primary.Get(), admins.data(), &member));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
}

TEST(SecurityToken, AdjustPrivilegesBufferProtocol)
{
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation)); // adjust a copy, not the process token
    OwnedHandle token;
    ASSERT_TRUE(OpenThreadToken(kCurrentThread, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, token.Out()));
    auto request = [](const char16_t* name, DWORD attributes) {
        TOKEN_PRIVILEGES tp{};
        tp.PrivilegeCount = 1;
        LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid);
        tp.Privileges[0].Attributes = attributes;
        return tp;
    };
    struct Case
    {
        const char* name;
        const char16_t* privilege;
        DWORD attributes;
        DWORD bufferLength;
        BOOL result;
        DWORD error;
        DWORD returnLength;
        DWORD previousCount;
        DWORD stateAfter;
    };
    const Case cases[] = {
        {"no room for the previous state", u"SeDebugPrivilege", SE_PRIVILEGE_ENABLED, 0, FALSE,
         ERROR_INSUFFICIENT_BUFFER, 16, 0, 0},
        {"enable", u"SeDebugPrivilege", SE_PRIVILEGE_ENABLED, 16, TRUE, ERROR_SUCCESS, 16, 1, SE_PRIVILEGE_ENABLED},
        {"already enabled", u"SeDebugPrivilege", SE_PRIVILEGE_ENABLED, 16, TRUE, ERROR_SUCCESS, 16, 0,
         SE_PRIVILEGE_ENABLED},
        {"disable", u"SeDebugPrivilege", 0, 16, TRUE, ERROR_SUCCESS, 16, 1, 0},
        {"not held", u"SeTcbPrivilege", SE_PRIVILEGE_ENABLED, 16, TRUE, ERROR_NOT_ALL_ASSIGNED, 16, 0, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        TOKEN_PRIVILEGES tp = request(c.privilege, c.attributes);
        alignas(8) BYTE previous[64] = {};
        DWORD returned = 0;
        SetLastError(12345);
        BOOL ok = AdjustTokenPrivileges(token.Get(), FALSE, &tp, c.bufferLength,
                                        reinterpret_cast<PTOKEN_PRIVILEGES>(previous), &returned);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(returned, c.returnLength) << c.name;
        EXPECT_EQ(reinterpret_cast<PTOKEN_PRIVILEGES>(previous)->PrivilegeCount, c.previousCount) << c.name;
        DWORD state = PrivilegeState(token.Get(), c.privilege);
        if (state != 0xFFFFFFFF)
            state &= ~SE_PRIVILEGE_ENABLED_BY_DEFAULT;
        EXPECT_EQ(state, c.stateAfter) << c.name;
    }
    OwnedHandle queryOnly;
    ASSERT_TRUE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, queryOnly.Out()));
    TOKEN_PRIVILEGES tp = request(u"SeDebugPrivilege", SE_PRIVILEGE_ENABLED);
    EXPECT_FALSE(AdjustTokenPrivileges(queryOnly.Get(), FALSE, &tp, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    RevertToSelf();

    OwnedHandle process;
    ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, process.Out()));
    EXPECT_EQ(PrivilegeState(process.Get(), u"SeDebugPrivilege"), 0u);
}

TEST(SecurityToken, PrivilegeNames)
{
    LUID luid{};
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, u"sedebugprivilege", &luid));
    EXPECT_EQ(luid.LowPart, 20u);
    WCHAR name[64];
    DWORD size = 4;
    EXPECT_FALSE(LookupPrivilegeNameW(nullptr, &luid, name, &size));
    EXPECT_EQ(size, 17u);
    size = 64;
    ASSERT_TRUE(LookupPrivilegeNameW(nullptr, &luid, name, &size));
    EXPECT_EQ(ToUtf8(name), "SeDebugPrivilege");
    EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
}
} // namespace
