#include "SecurityUtility.h"

#include "table_rows.h"

#include <gtest/gtest.h>
#include <winsim/unique_handle.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
constexpr DWORD kNotHeld = 0xFFFFFFFF;

// The attributes of a privilege in the token, or kNotHeld.
DWORD PrivilegeState(HANDLE token, const char16_t* name)
{
    LUID luid;
    if (!::LookupPrivilegeValueW(nullptr, name, &luid))
        return kNotHeld;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size))
        return kNotHeld;
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    {
        LUID_AND_ATTRIBUTES entry;
        std::memcpy(&entry, buffer.data() + offsetof(TOKEN_PRIVILEGES, Privileges) + i * sizeof entry, sizeof entry);
        if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
            return entry.Attributes & SE_PRIVILEGE_ENABLED;
    }
    return kNotHeld;
}

// The process token, open for adjusting, closed at the end of the test.
struct ProcessToken
{
    winsim::UniqueHandle owner;
    HANDLE handle = nullptr;
    ProcessToken()
    {
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, owner.Out());
        handle = owner.Get();
    }
};

// The calling thread's own token, or null when it does not impersonate.
HANDLE ThreadToken()
{
    HANDLE token = nullptr;
    return ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ? token : nullptr;
}

TEST(SecurityPrivileges, AdjustHandsBackThePreviousState)
{
    ProcessToken token;
    ASSERT_NE(token.handle, nullptr);
    ASSERT_EQ(PrivilegeState(token.handle, SE_DEBUG_NAME), 0u) << "held, not enabled";
    TOKEN_PRIVILEGES* previous = nullptr;
    DWORD error = 0xFF;
    ASSERT_TRUE(RX::AccessControl::AdjustTokenPrivilege(token.handle, {SE_DEBUG_NAME}, true, &previous, &error));
    EXPECT_EQ(error, 0u);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->PrivilegeCount, 1u);
    EXPECT_EQ(PrivilegeState(token.handle, SE_DEBUG_NAME), DWORD(SE_PRIVILEGE_ENABLED));
    ASSERT_TRUE(::AdjustTokenPrivileges(token.handle, FALSE, previous, 0, nullptr, nullptr));
    EXPECT_EQ(PrivilegeState(token.handle, SE_DEBUG_NAME), 0u) << "the previous state restores it";
    RX::AccessControl::ReleaseTokenPrivilege(previous);
}

TEST(SecurityPrivileges, APrivilegeNotHeldFailsAndChangesNothing)
{
    ProcessToken token;
    ASSERT_EQ(PrivilegeState(token.handle, u"SeTcbPrivilege"), kNotHeld);
    TOKEN_PRIVILEGES* previous = nullptr;
    DWORD error = 0;
    EXPECT_FALSE(RX::AccessControl::AdjustTokenPrivilege(token.handle, {SE_DEBUG_NAME, u"SeTcbPrivilege"}, true,
                                                         &previous, &error));
    EXPECT_EQ(error, DWORD(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(PrivilegeState(token.handle, SE_DEBUG_NAME), 0u) << "the held one was put back";
}

TEST(SecurityPrivileges, AnUnknownNameFailsTheWholeCallAndChangesNothing)
{
    ProcessToken token;
    for (const std::vector<std::u16string>& names :
         {std::vector<std::u16string>{u"NoSuchPrivilege"}, {SE_DEBUG_NAME, u"NoSuchPrivilege"}})
    {
        TOKEN_PRIVILEGES* previous = nullptr;
        DWORD error = 0;
        EXPECT_FALSE(RX::AccessControl::AdjustTokenPrivilege(token.handle, names, true, &previous, &error));
        EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(previous, nullptr);
        EXPECT_EQ(PrivilegeState(token.handle, SE_DEBUG_NAME), 0u) << "the known name was not enabled either";
    }
}

TEST(SecurityPrivileges, AdjustRefusesAMissingToken)
{
    for (HANDLE token : {HANDLE(nullptr), INVALID_HANDLE_VALUE})
    {
        SCOPED_TRACE(token ? "INVALID_HANDLE_VALUE" : "a null token");
        TOKEN_PRIVILEGES* previous = nullptr;
        DWORD error = 0;
        EXPECT_FALSE(RX::AccessControl::AdjustTokenPrivilege(token, {SE_DEBUG_NAME}, true, &previous, &error));
        EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(SecurityPrivileges, ScopeEnablesForTheThreadAndUndoesIt)
{
    ASSERT_EQ(ThreadToken(), nullptr);
    {
        CScopedEnablePrivileges scope(SE_DEBUG_NAME);
        EXPECT_EQ(scope.GetError(), 0u);
        HANDLE token = ThreadToken();
        ASSERT_NE(token, nullptr) << "the thread impersonates itself";
        EXPECT_EQ(PrivilegeState(token, SE_DEBUG_NAME), DWORD(SE_PRIVILEGE_ENABLED));
        ::CloseHandle(token);
        ProcessToken process;
        EXPECT_EQ(PrivilegeState(process.handle, SE_DEBUG_NAME), 0u) << "the process token is untouched";
    }
    EXPECT_EQ(ThreadToken(), nullptr) << "the impersonation ended with the scope";

    for (const char16_t* invalid : {u"NoSuchPrivilege", u""})
    {
        SCOPED_TRACE(rxtest::Shown(invalid));
        {
            CScopedEnablePrivileges scope(invalid);
        }
        EXPECT_EQ(ThreadToken(), nullptr) << "an invalid name leaves no impersonation behind";
    }
}

TEST(SecurityPrivileges, ScopeOnAnImpersonatingThreadRestoresItsPrivileges)
{
    ASSERT_TRUE(::ImpersonateSelf(SecurityImpersonation));
    {
        CScopedEnablePrivileges scope(SE_DEBUG_NAME);
        EXPECT_EQ(scope.GetError(), 0u);
        HANDLE token = ThreadToken();
        EXPECT_EQ(PrivilegeState(token, SE_DEBUG_NAME), DWORD(SE_PRIVILEGE_ENABLED));
        ::CloseHandle(token);
    }
    HANDLE token = ThreadToken();
    ASSERT_NE(token, nullptr) << "the thread still impersonates";
    EXPECT_EQ(PrivilegeState(token, SE_DEBUG_NAME), 0u);
    ::CloseHandle(token);
    ::RevertToSelf();
}
} // namespace
