// Who may open another process of the machine, and the token of another live process.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <securitybaseapi.h>
#include <synchapi.h>

#include "process_machine.h"
#include "security_test_support.h"
#include "registry_test_support.h"
#include "security/token.h"

#include <vector>

using winsim::UniqueHandle;

namespace
{
class ProcessAccess : public rxtest::ProbeTest
{
};

// A standard user who holds the debug privilege, enabled.
void AddDebugger()
{
    rxtest::AddUser(u"debugger", u"S-1-5-21-1-2-3-1200", {u"Users"});
    winsim::security::SystemScope system; // the account store is the system's
    rxtest::Key key;
    ASSERT_EQ(rxtest::Open(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Users\\debugger", key, KEY_SET_VALUE),
              ERROR_SUCCESS);
    std::string names = rxtest::MultiSz({u"SeDebugPrivilege", u"SeChangeNotifyPrivilege"});
    for (const char16_t* value : {u"Privileges", u"EnabledPrivileges"})
        rxtest::SetBytes(key.Get(), value, REG_MULTI_SZ, names);
}

std::u16string TokenUserOf(HANDLE token)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> data(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, data.data(), size, &size));
    return rxtest::Text(reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid);
}
} // namespace

TEST_F(ProcessAccess, TheTargetsDaclOrTheDebugPrivilegeDecides)
{
    AddDebugger();
    DWORD pid = 0;
    UniqueHandle child = Start(u"sleep 100000000", &pid);
    ASSERT_TRUE(child);
    struct Case
    {
        const char* name;
        const char16_t* user; // null: this process's own user, the child's
        ACCESS_MASK access;
        DWORD error;
    } cases[] = {
        {"its own user, every right", nullptr, PROCESS_ALL_ACCESS, ERROR_SUCCESS},
        {"its own user, as much as allowed", nullptr, MAXIMUM_ALLOWED, ERROR_SUCCESS},
        {"another user, a query right", u"visitor", PROCESS_QUERY_LIMITED_INFORMATION, ERROR_ACCESS_DENIED},
        {"another user, as much as allowed", u"visitor", MAXIMUM_ALLOWED, ERROR_ACCESS_DENIED},
        {"another user with the debug privilege", u"debugger", PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION,
         ERROR_SUCCESS},
        {"the debug privilege, as much as allowed", u"debugger", MAXIMUM_ALLOWED, ERROR_SUCCESS},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<rxtest::ActAs> actAs;
        if (c.user)
            actAs = std::make_unique<rxtest::ActAs>(c.user);
        SetLastError(0);
        UniqueHandle opened(OpenProcess(c.access, FALSE, pid));
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(bool(opened), c.error == ERROR_SUCCESS) << c.name;
    }
    {
        rxtest::ActAs debugger(u"debugger");
        UniqueHandle opened(OpenProcess(MAXIMUM_ALLOWED, FALSE, pid));
        ASSERT_TRUE(opened);
        EXPECT_TRUE(TerminateProcess(opened.Get(), 0x1234)) << "MAXIMUM_ALLOWED with the privilege is every right";
    }
    EXPECT_EQ(ExitCodeOf(child), 0x1234u);
}

TEST_F(ProcessAccess, OpenProcessTokenOfAnotherLiveProcess)
{
    DWORD pid = 0;
    UniqueHandle child = Start(u"sleep 100000000", &pid);
    ASSERT_TRUE(child);
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenProcessToken(rxtest::kCurrentProcess, TOKEN_QUERY, &own));
    UniqueHandle ownToken(own);

    UniqueHandle query(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    ASSERT_TRUE(query);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(query.Get(), TOKEN_QUERY, &token)) << GetLastError();
    UniqueHandle childToken(token);
    EXPECT_EQ(TokenUserOf(childToken.Get()), TokenUserOf(ownToken.Get())) << "the child runs as its creator";

    UniqueHandle waitOnly(OpenProcess(SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(waitOnly);
    SetLastError(0);
    token = nullptr;
    EXPECT_FALSE(OpenProcessToken(waitOnly.Get(), TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
