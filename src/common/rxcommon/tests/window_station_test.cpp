// Impersonating the user of a process, and its scoped form.
#include "RX_WindowStation.h"

#include <sddl.h>

#include "recorded_debug_log.h"
#include "table_rows.h"
#include "test_accounts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The user SID of the calling thread's impersonation token, empty when it has none.
std::u16string ThreadUser()
{
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return {};
    BYTE buffer[256];
    DWORD size = 0;
    std::u16string text;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
    {
        LPWSTR sid = nullptr;
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid);
        text = sid;
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return text;
}

TEST(WindowStation, IsImpersonatingFollowsTheThread)
{
    bool impersonating = true;
    DWORD error = 0xFFFF;
    ASSERT_TRUE(RX::WindowStation::IsImpersonating(impersonating, &error));
    EXPECT_FALSE(impersonating);
    EXPECT_EQ(error, 0u);
    ASSERT_TRUE(::ImpersonateSelf(SecurityImpersonation));
    ASSERT_TRUE(RX::WindowStation::IsImpersonating(impersonating, &error));
    EXPECT_TRUE(impersonating);
    ::RevertToSelf();
}

TEST(WindowStation, FailureAndFactLinesNameTheFunctionAlone)
{
    rxtest::RecordedDebugLog log("WindowStationLog");
    ASSERT_TRUE(log.Recording());
    bool impersonating = false;
    ASSERT_TRUE(RX::WindowStation::IsImpersonating(impersonating, nullptr));
    ASSERT_TRUE(::ImpersonateSelf(SecurityImpersonation));
    ASSERT_TRUE(RX::WindowStation::IsImpersonating(impersonating, nullptr));
    ::RevertToSelf();
    HANDLE token = nullptr;
    EXPECT_FALSE(RX::WindowStation::StartImpersonateSpecifiedUserByPID(0x7FFFFFF0, token, nullptr, nullptr));
    const char16_t* const lines[] = {
        u"+++ <RXMdCt> *** IsImpersonating() - failed to open thread token due to ERROR_NO_TOKEN. shouldn't be "
        u"impersonating. - RX_WindowStation.cpp(",
        u"@@@ <RXMdCt> *** IsImpersonating() - succeeded to open thread token. should be impersonating. - "
        u"RX_WindowStation.cpp(",
        u"!!! <RXMdCt> *** StartImpersonateSpecifiedUserByPID() - KvCommon::AccessControl::QueryProcessToken() "
        u"failed. [2147483632][0x",
    };
    for (const char16_t* line : lines)
        EXPECT_EQ(log.Lines(line).size(), 1u) << rxtest::Shown(line);
}

TEST(WindowStation, ScopedImpersonateLeavesAnImpersonatingThreadAlone)
{
    rxtest::AddUser(u"Scoped", u"S-1-5-21-1170312840-2704553190-4067325212-1501", {u"Users"});
    {
        rxtest::ActAs outer(u"Scoped");
        ASSERT_TRUE(outer.Ok());
        {
            CScopedImpersonate scoped(::GetCurrentProcessId());
            EXPECT_EQ(scoped.GetLastError(), DWORD(ERROR_BUSY));
        }
        EXPECT_EQ(ThreadUser(), u"S-1-5-21-1170312840-2704553190-4067325212-1501");
    }
    EXPECT_TRUE(ThreadUser().empty());
}

TEST(WindowStation, ScopedImpersonateOfAMissingProcess)
{
    {
        CScopedImpersonate scoped(0x7FFFFFF0);
        EXPECT_NE(scoped.GetLastError(), 0u);
        EXPECT_TRUE(ThreadUser().empty());
        EXPECT_EQ(scoped.RevertToSelf(), 0u);
    }
    HANDLE token = reinterpret_cast<HANDLE>(0x1234);
    DWORD error = 0;
    EXPECT_FALSE(RX::WindowStation::StartImpersonateSpecifiedUserByPID(0, token, nullptr, &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(token, nullptr);
    EXPECT_TRUE(ThreadUser().empty());
}
} // namespace
