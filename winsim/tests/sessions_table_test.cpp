// The machine's sessions through the terminal-service functions, and the environment block.
#include "security_test_support.h"

#include <processthreadsapi.h>
#include <userenv.h>
#include <wtsapi32.h>

#include "core/process_context.h"
#include "core/text.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace rxtest;
using winsim::text::ToUtf8;

struct Listed
{
    DWORD id;
    std::string station;
    DWORD state;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Enumerate(DWORD* error)
{
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    *error = 0;
    if (!WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count))
    {
        *error = GetLastError();
        return {};
    }
    std::vector<Listed> out;
    for (DWORD i = 0; i < count; ++i)
        out.push_back({info[i].SessionId, ToUtf8(info[i].pWinStationName), static_cast<DWORD>(info[i].State)});
    WTSFreeMemory(info);
    return out;
}

void SetDwordSetting(const std::u16string& subkey, const std::u16string& name, DWORD value)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\" + subkey, key), ERROR_SUCCESS);
    rxtest::SetDword(key.Get(), name, value);
}

TEST(SessionsTable, DefaultSessionsAndTheirInformation)
{
    DWORD error = 0;
    EXPECT_EQ(Enumerate(&error), (std::vector<Listed>{{0, "Services", WTSDisconnected}, {1, "Console", WTSActive}}));
    EXPECT_EQ(error, 0u);

    struct Case
    {
        DWORD session;
        WTS_INFO_CLASS what;
        std::string text; // for string classes
        DWORD number;     // for number classes
        DWORD bytes;
        DWORD error;
    };
    const Case cases[] = {
        {1, WTSConnectState, "", WTSActive, 4, 0},
        {0, WTSConnectState, "", WTSDisconnected, 4, 0},
        {WTS_CURRENT_SESSION, WTSSessionId, "", 1, 4, 0},
        {1, WTSUserName, "User", 0, 10, 0},
        {0, WTSUserName, "", 0, 2, 0},
        {1, WTSWinStationName, "Console", 0, 16, 0},
        {7, WTSConnectState, "", 0, 0, ERROR_CTX_WINSTATION_NOT_FOUND},
        {1, static_cast<WTS_INFO_CLASS>(99), "", 0, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        LPWSTR buffer = nullptr;
        DWORD bytes = 0;
        BOOL ok = WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, c.session, c.what, &buffer, &bytes);
        std::string label = std::to_string(c.session) + "/" + std::to_string(c.what);
        if (c.error)
        {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(GetLastError(), c.error) << label;
            continue;
        }
        ASSERT_TRUE(ok) << label;
        EXPECT_EQ(bytes, c.bytes) << label;
        if (c.what == WTSUserName || c.what == WTSWinStationName)
            EXPECT_EQ(ToUtf8(buffer), c.text) << label;
        else
            EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), c.number) << label;
        WTSFreeMemory(buffer);
    }
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
}

TEST(SessionsTable, SessionsFromTheSettingsAndTheServiceFault)
{
    for (DWORD id : {0u, 1u, 2u})
        SetDwordSetting(u"Sessions\\" + winsim::text::FromUtf8(std::to_string(id)), u"State",
                        id == 1 ? WTSActive : WTSDisconnected);
    DWORD error = 0;
    auto listed = Enumerate(&error);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].id, 2u);
    EXPECT_EQ(listed[2].state, static_cast<DWORD>(WTSDisconnected));
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Sessions\\2"), ERROR_SUCCESS);

    SetDwordSetting(u"Faults", u"TerminalService", 1);
    EXPECT_TRUE(Enumerate(&error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(RPC_S_INVALID_BINDING));
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    EXPECT_FALSE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 1, WTSConnectState, &buffer, &bytes));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_INVALID_BINDING));
    SetDwordSetting(u"Faults", u"TerminalService", 0);
    EXPECT_EQ(Enumerate(&error).size(), 2u);
}

TEST(SessionsTable, ProcessSession)
{
    DWORD session = 99;
    ASSERT_TRUE(ProcessIdToSessionId(static_cast<DWORD>(winsim::process::Current().pid), &session));
    EXPECT_EQ(session, 1u);
}

std::vector<std::string> Variables(LPVOID block)
{
    std::vector<std::string> vars;
    for (auto p = static_cast<const char16_t*>(block); *p; p += std::char_traits<char16_t>::length(p) + 1)
        vars.push_back(ToUtf8(p));
    return vars;
}

TEST(SessionsTable, EnvironmentBlockOfAUser)
{
    UserToken token(u"SYSTEM", 0);
    LPVOID block = nullptr;
    ASSERT_TRUE(CreateEnvironmentBlock(&block, token.Get(), FALSE));
    auto vars = Variables(block);
    EXPECT_TRUE(std::is_sorted(vars.begin(), vars.end(), [](const std::string& a, const std::string& b) {
        auto name = [](const std::string& v) { return winsim::text::FromUtf8(v.substr(0, v.find('='))); };
        return winsim::text::CompareNoCase(name(a), name(b)) < 0; // sorted by name
    }));
    EXPECT_NE(std::find(vars.begin(), vars.end(), "USERNAME=SYSTEM"), vars.end());
    EXPECT_NE(std::find(vars.begin(), vars.end(), "SystemRoot=C:\\Windows"), vars.end());
    ASSERT_TRUE(DestroyEnvironmentBlock(block));

    ASSERT_TRUE(CreateEnvironmentBlock(&block, nullptr, FALSE));
    vars = Variables(block);
    EXPECT_EQ(std::count_if(vars.begin(), vars.end(), [](const std::string& v) { return v.rfind("USERNAME=", 0) == 0; }),
              0);
    DestroyEnvironmentBlock(block);
    EXPECT_FALSE(CreateEnvironmentBlock(nullptr, token.Get(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
} // namespace
