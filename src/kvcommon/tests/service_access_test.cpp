#include "KvComn_Service.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace
{
using KvCommon::Service::Base;

// A driver service of the test's machine, running or stopped, to ask about.
void AddDriver(const char16_t* name, bool running)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = CreateServiceW(manager, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"System32\\drivers\\t.sys",
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    if (running)
    {
        ASSERT_TRUE(StartServiceW(service, 0, nullptr));
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

TEST(ServiceAccess, StateTable)
{
    AddDriver(u"KvSvcState", false);
    Base service;
    int mode = 0, badMode = 3;
    DWORD query = SERVICE_QUERY_STATUS;
    SERVICE_STATUS status;
    struct Step
    {
        const char* name;
        std::function<bool(DWORD*)> call;
        DWORD error;
    };
    const Step steps[] = {
        {"open before connecting", [&](DWORD* e) { return service.Open(u"KvSvcState", query, e); }, 6},
        {"close before connecting", [&](DWORD* e) { return service.CloseService(e); }, 6},
        {"disconnect before connecting", [&](DWORD* e) { return service.Disconnect(e); }, 6},
        {"mode 3", [&](DWORD* e) { return service.Connect(badMode, e); }, 160},
        {"connect", [&](DWORD* e) { return service.Connect(mode, e); }, 0},
        {"connect again", [&](DWORD* e) { return service.Connect(mode, e); }, 5010},
        {"query without a service", [&](DWORD* e) { return service.QueryStatus(status, e); }, 6},
        {"close without a service", [&](DWORD* e) { return service.CloseService(e); }, 5010},
        {"open an empty name", [&](DWORD* e) { return service.Open(static_cast<const WCHAR*>(nullptr), query, e); }, 160},
        {"open a missing service", [&](DWORD* e) { return service.Open(u"KvSvcMissing", query, e); }, 1060},
        {"open in another case", [&](DWORD* e) { return service.Open(u"KVSVCSTATE", query, e); }, 0},
        {"open a second", [&](DWORD* e) { return service.Open(u"KvSvcState", query, e); }, 5010},
        {"query", [&](DWORD* e) { return service.QueryStatus(status, e) && status.dwCurrentState == 1; }, 0},
        {"close", [&](DWORD* e) { return service.CloseService(e); }, 0},
        {"disconnect", [&](DWORD* e) { return service.Disconnect(e); }, 0},
        {"disconnect again", [&](DWORD* e) { return service.Disconnect(e); }, 6},
    };
    for (const auto& step : steps)
    {
        DWORD error = 0xFFFF;
        EXPECT_EQ(step.call(&error), step.error == 0) << step.name;
        EXPECT_EQ(error, step.error) << step.name;
    }
}

TEST(ServiceAccess, StaticHelpers)
{
    AddDriver(u"KvSvcThere", true);
    struct Case
    {
        const char16_t* name;
        bool exists;
        DWORD error;
    };
    const Case cases[] = {{u"KvSvcThere", true, 0}, {u"kvsvcthere", true, 0}, {u"KvSvcNone", false, 1060},
                          {u"", false, 160}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        DWORD error = 0xFFFF;
        EXPECT_EQ(KvCommon::Service::Exist(c.name, &error), c.exists);
        EXPECT_EQ(error, c.error);
        SERVICE_STATUS status{};
        EXPECT_EQ(KvCommon::Service::QueryStatus(c.name, status, &error), c.exists);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(status.dwCurrentState, c.exists ? SERVICE_RUNNING : 0u);
    }
}

TEST(ServiceAccess, WaitForStatusOnAFastClock)
{
    // The machine's clock runs 10 times faster: each pause of 1000 ms takes 100 ms, far
    // above what one status query costs even on a loaded host.
    ASSERT_EQ(rxtest::PutDword(HKEY_LOCAL_MACHINE, u"Software\\WinSim", u"ClockRate", 10), ERROR_SUCCESS);
    AddDriver(u"KvSvcWait", true);

    Base service;
    int mode = 0;
    DWORD query = SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG;
    ASSERT_TRUE(service.Connect(mode));
    ASSERT_TRUE(service.Open(u"KvSvcWait", query));
    struct Case
    {
        const char* name;
        DWORD state, attempts, pause;
        bool reached;
        DWORD error;
        double atMostMs; // host time: three machine seconds would be 3000
    };
    const Case cases[] = {
        {"already there: no sleep", SERVICE_RUNNING, 3, 1000, true, 0, 60},
        {"never there: three queries and sleeps", SERVICE_STOPPED, 3, 1000, false, 1460, 2000},
        {"no attempts", SERVICE_RUNNING, 0, 1000, false, 1460, 60},
    };
    for (auto c : cases)
    {
        SERVICE_STATUS status{};
        DWORD error = 0xFFFF;
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(service.WaitForStatus(c.state, c.attempts, c.pause, &status, &error), c.reached) << c.name;
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_LT(ms, c.atMostMs) << c.name;
        EXPECT_EQ(status.dwCurrentState, c.reached ? c.state : 0u) << c.name;
    }

    DWORD type, start, errorControl, tag;
    std::u16string image, group, dependencies, startName, displayName;
    ASSERT_TRUE(service.QueryConfig(type, start, errorControl, image, group, tag, dependencies, startName,
                                    displayName));
    EXPECT_EQ(type, SERVICE_KERNEL_DRIVER);
    EXPECT_EQ(image, u"System32\\drivers\\t.sys");
    EXPECT_EQ(displayName, u"KvSvcWait");
}
} // namespace
