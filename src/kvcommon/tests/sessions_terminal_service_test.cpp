// The terminal-service helpers of the common library: sessions, connect states and the
// impersonation of a user token with its environment block.
#include "KvComn_TerminalService.h"

#include <wtsapi32.h>

#include "test_accounts.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KvCommon::TerminalService;

void SetSetting(const std::u16string& subkey, const std::u16string& name, DWORD type, const std::u16string& text,
                DWORD number)
{
    std::u16string path = u"Software\\WinSim\\" + subkey;
    if (type == REG_DWORD)
        rxtest::PutDword(HKEY_LOCAL_MACHINE, path, name, number);
    else
        rxtest::PutBytes(HKEY_LOCAL_MACHINE, path, name, REG_MULTI_SZ, rxtest::Utf16Bytes(text));
}

void SetServiceDown(bool down)
{
    SetSetting(u"Faults", u"TerminalService", REG_DWORD, u"", down ? 1 : 0);
}

void SetMissing(const std::u16string& entry)
{
    SetSetting(u"Loader", u"MissingExports", REG_MULTI_SZ, entry + u'\0' + u'\0', 0);
}

bool Impersonating()
{
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return false;
    ::CloseHandle(token);
    return true;
}

TEST(SessionsTerminalService, SessionsAndTheirStates)
{
    struct Case
    {
        const char* name;
        bool serviceDown;
        bool includeSession0;
        std::vector<DWORD> ids;
        DWORD error;
    };
    const Case cases[] = {
        {"Vista or later leaves session 0 out", false, false, {1}, 0},
        {"session 0 asked for", false, true, {0, 1}, 0},
        {"enumeration fails: the console alone", true, false, {1}, RPC_S_INVALID_BINDING},
        {"enumeration fails, session 0 asked for", true, true, {1}, RPC_S_INVALID_BINDING},
    };
    for (const auto& c : cases)
    {
        SetServiceDown(c.serviceDown);
        std::vector<DWORD> ids = {99};
        DWORD error = 0xFFFF;
        EXPECT_TRUE(GetSessionIds(ids, c.includeSession0, &error)) << c.name;
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    SetServiceDown(false);
    std::vector<SessionEntry> sessions;
    ASSERT_TRUE(GetSessions(sessions, true));
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].dwConnectState, DWORD(WTSDisconnected));
    EXPECT_EQ(sessions[1].dwConnectState, DWORD(WTSActive));

    struct Query
    {
        DWORD session;
        bool serviceDown;
        bool result;
        DWORD state;
        DWORD error;
    };
    const Query queries[] = {
        {1, false, true, WTSActive, 0},
        {0, false, true, WTSDisconnected, 0},
        {7, false, false, 0, ERROR_CTX_WINSTATION_NOT_FOUND},
        {1, true, false, 0, RPC_S_INVALID_BINDING},
    };
    for (const auto& q : queries)
    {
        SetServiceDown(q.serviceDown);
        DWORD state = 0, error = 0xFFFF;
        EXPECT_EQ(QuerySessionConnectState(state, q.session, &error), q.result) << q.session;
        EXPECT_EQ(state, q.state) << q.session;
        EXPECT_EQ(error, q.error) << q.session;
    }
    SetServiceDown(false);

    SetMissing(u"wtsapi32.dll!WTSFreeMemory");
    DWORD error = 0;
    EXPECT_FALSE(GetSessions(sessions, false, &error));
    EXPECT_EQ(error, DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(sessions.empty());
    SetMissing(u"none!none");
}

TEST(SessionsTerminalService, ImpersonationWithAnEnvironmentBlock)
{
    rxtest::UserToken token(u"SYSTEM", 0);
    LPVOID block = nullptr;
    DWORD error = 0xFFFF;
    ASSERT_TRUE(StartImpersonateLoggedOnUser(&block, token.Get(), false, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_NE(block, nullptr);
    EXPECT_TRUE(Impersonating());
    ASSERT_TRUE(EndImpersonateLoggedOnUser(block, &error));
    EXPECT_FALSE(Impersonating());

    // Without the block's function the impersonation does not stay.
    SetMissing(u"userenv.dll!CreateEnvironmentBlock");
    block = nullptr;
    EXPECT_FALSE(StartImpersonateLoggedOnUser(&block, token.Get(), false, &error));
    EXPECT_EQ(error, DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_FALSE(Impersonating());
    SetMissing(u"none!none");

    // Without a block there is nothing to create; an invalid token is refused.
    ASSERT_TRUE(StartImpersonateLoggedOnUser(nullptr, token.Get(), false, &error));
    EXPECT_TRUE(Impersonating());
    ASSERT_TRUE(EndImpersonateLoggedOnUser(nullptr, &error));
    EXPECT_FALSE(StartImpersonateLoggedOnUser(nullptr, reinterpret_cast<HANDLE>(0x7777), false, &error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CreateEnvironmentBlock(nullptr, token.Get(), false, &error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
}
} // namespace
