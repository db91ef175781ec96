// The configuration of services: creation, the registry where it lives, queries, changes,
// names without case, deletion while a handle is open.
#include "services_test_support.h"

#include "core/text.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <winreg.h>

#include <functional>
#include <vector>

namespace
{
using namespace svctest;

std::u16string RegistryString(const std::u16string& service, const std::u16string& value)
{
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Services\\" + service;
    rxtest::Key key;
    if (rxtest::Open(HKEY_LOCAL_MACHINE, path, key, KEY_READ) != ERROR_SUCCESS)
        return u"<missing>";
    WCHAR buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(WCHAR);
    LSTATUS rc = RegQueryValueExW(key.Get(), value.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    return rc == ERROR_SUCCESS ? std::u16string(buffer) : u"<missing>";
}

std::vector<BYTE> ConfigBuffer(SC_HANDLE service, DWORD& error)
{
    DWORD needed = 0;
    error = FailureOf(QueryServiceConfigW(service, nullptr, 0, &needed));
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::vector<BYTE> buffer(needed);
    error = FailureOf(QueryServiceConfigW(service, reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data()),
                                          needed, &needed));
    return buffer;
}

TEST(ServicesConfig, CreateStoresWhereWindowsKeepsItAndQueriesWithTheSizingCall)
{
    Sc manager(Manager());
    ASSERT_TRUE(manager);
    Sc service(CreateServiceW(manager.Get(), u"CfgSvc", u"Config Service", SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              u"C:\\Program Files\\Cfg\\cfg.exe -x", nullptr, nullptr, u"Dep1\0Dep2\0", nullptr,
                              nullptr));
    ASSERT_TRUE(service) << GetLastError();

    EXPECT_EQ(RegistryString(u"CFGSVC", u"ImagePath"), u"C:\\Program Files\\Cfg\\cfg.exe -x");
    EXPECT_EQ(RegistryString(u"cfgsvc", u"DisplayName"), u"Config Service");
    EXPECT_EQ(RegistryString(u"CfgSvc", u"ObjectName"), u"LocalSystem");

    DWORD error = 0;
    auto buffer = ConfigBuffer(service.Get(), error);
    ASSERT_EQ(error, 0u);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(config->dwStartType, SERVICE_AUTO_START);
    EXPECT_EQ(config->dwErrorControl, SERVICE_ERROR_NORMAL);
    EXPECT_EQ(std::u16string(config->lpBinaryPathName), u"C:\\Program Files\\Cfg\\cfg.exe -x");
    ASSERT_NE(config->lpLoadOrderGroup, nullptr);
    EXPECT_EQ(std::u16string(config->lpLoadOrderGroup), u"");
    EXPECT_EQ(std::u16string(config->lpDependencies), u"Dep1");
    EXPECT_EQ(std::u16string(config->lpDependencies + 5), u"Dep2");
    EXPECT_EQ(config->lpDependencies[10], u'\0');
    EXPECT_EQ(std::u16string(config->lpServiceStartName), u"LocalSystem");
    EXPECT_EQ(std::u16string(config->lpDisplayName), u"Config Service");

    DWORD needed = 0;
    std::vector<BYTE> small(sizeof(QUERY_SERVICE_CONFIGW));
    EXPECT_EQ(FailureOf(QueryServiceConfigW(service.Get(), reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(small.data()),
                                            static_cast<DWORD>(small.size()), &needed)),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, buffer.size());
}

TEST(ServicesConfig, OpenAndCreateRefuseWhatWindowsRefuses)
{
    Sc manager(Manager());
    Sc service(CreateOwn(manager.Get(), u"NamedSvc", u"C:\\x.exe"));
    ASSERT_TRUE(service);
    struct Case
    {
        const char* name;
        const char16_t* service;
        DWORD error;
    };
    const Case opens[] = {
        {"other case", u"NAMEDSVC", 0},
        {"missing", u"NoSuchService", ERROR_SERVICE_DOES_NOT_EXIST},
        {"empty", u"", ERROR_INVALID_NAME},
        {"backslash", u"Named\\Svc", ERROR_INVALID_NAME},
    };
    for (const auto& c : opens)
    {
        Sc opened(OpenServiceW(manager.Get(), c.service, SERVICE_QUERY_STATUS));
        EXPECT_EQ(opened ? 0u : GetLastError(), c.error) << c.name;
    }

    EXPECT_FALSE(CreateOwn(manager.Get(), u"namedsvc", u"C:\\y.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
    EXPECT_FALSE(CreateServiceW(manager.Get(), u"Second", u"NAMEDSVC", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\y.exe", nullptr, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DUPLICATE_SERVICE_NAME));
    // A display name has at most 256 characters.
    const std::u16string tooLong(257, u'D');
    for (const std::u16string& displayName : {tooLong, tooLong.substr(1)})
    {
        Sc created(CreateServiceW(manager.Get(), u"LongName", displayName.c_str(), SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\y.exe",
                                  nullptr, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(created ? 0u : GetLastError(), displayName.size() > 256 ? ERROR_INVALID_NAME : 0u)
            << displayName.size();
    }
    EXPECT_FALSE(CreateOwn(manager.Get(), u"BootProgram", u"C:\\y.exe", SERVICE_BOOT_START));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    Sc readOnly(Manager(GENERIC_READ));
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(CreateOwn(readOnly.Get(), u"NotAllowed", u"C:\\y.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Sc queryOnly(OpenServiceW(manager.Get(), u"NamedSvc", SERVICE_QUERY_STATUS));
    EXPECT_EQ(FailureOf(DeleteService(queryOnly.Get())), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(ServicesConfig, AKeyWithoutAValidTypeIsNoService)
{
    const std::u16string services = u"SYSTEM\\CurrentControlSet\\Services\\";
    struct Case
    {
        const char* name;
        const char16_t* service;
        std::function<LSTATUS(HKEY)> write;
    };
    const Case cases[] = {
        {"only a Parameters subkey", u"LeftParameters", [](HKEY) { return LSTATUS{ERROR_SUCCESS}; }},
        {"Type 0", u"LeftTypeZero", [](HKEY key) { return rxtest::SetDword(key, u"Type", 0); }},
        {"Type as text", u"LeftTypeText", [](HKEY key) { return rxtest::SetString(key, u"Type", u"16"); }},
    };
    Sc manager(Manager());
    for (const auto& c : cases)
    {
        rxtest::Key key;
        ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, services + c.service, key), 0) << c.name;
        ASSERT_EQ(c.write(key.Get()), 0) << c.name;
        rxtest::Key parameters;
        ASSERT_EQ(rxtest::Create(key.Get(), u"Parameters", parameters), 0) << c.name;
        ASSERT_EQ(rxtest::SetDword(parameters.Get(), u"Kept", 1), 0) << c.name;

        Sc opened(OpenServiceW(manager.Get(), c.service, SERVICE_QUERY_STATUS));
        EXPECT_EQ(opened ? 0u : GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST)) << c.name;
        // Installing the service takes the key as it is, its subkeys with it.
        Sc created(CreateOwn(manager.Get(), c.service, u"C:\\x.exe"));
        EXPECT_TRUE(created) << c.name << ": " << GetLastError();
        rxtest::Key kept;
        EXPECT_EQ(rxtest::Open(HKEY_LOCAL_MACHINE, services + c.service + u"\\Parameters", kept, KEY_READ), 0)
            << c.name;
        if (created)
        {
            EXPECT_TRUE(DeleteService(created.Get())) << c.name;
        }
    }
}

TEST(ServicesConfig, TheOpensSetTheLastErrorToSuccess)
{
    Sc manager(Manager());
    ASSERT_TRUE(manager);
    Sc created(CreateOwn(manager.Get(), u"OpenErrSvc", u"C:\\open.exe"));
    ASSERT_TRUE(created);
    struct Case
    {
        const char* name;
        std::function<SC_HANDLE()> open;
    } cases[] = {
        {"OpenSCManagerW", [] { return OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT); }},
        {"OpenServiceW", [&] { return OpenServiceW(manager.Get(), u"openerrsvc", SERVICE_QUERY_STATUS); }},
    };
    for (const auto& c : cases)
    {
        SetLastError(0xDEADBEEF);
        Sc opened(c.open());
        EXPECT_TRUE(opened) << c.name;
        EXPECT_EQ(GetLastError(), 0u) << c.name;
    }
    DeleteService(created.Get());
}

TEST(ServicesConfig, TheAccountMustExistAndAServiceCannotDependOnItself)
{
    Sc manager(Manager());
    auto create = [&](const char16_t* name, const char16_t* account, const char16_t* dependencies) {
        return CreateServiceW(manager.Get(), name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\a.exe", nullptr, nullptr,
                              dependencies, account, nullptr);
    };
    struct Case
    {
        const char16_t* account;
        DWORD error;
    };
    const Case accounts[] = {
        {u"LocalSystem", 0},
        {u"NT AUTHORITY\\LocalService", 0},
        {u"nt authority\\networkservice", 0},
        {u".\\User", 0},
        {u"User", 0},
        {u".\\NoSuchUser", ERROR_INVALID_SERVICE_ACCOUNT},
        {u"NoSuchUser", ERROR_INVALID_SERVICE_ACCOUNT},
        {u"OTHERPC\\User", ERROR_INVALID_SERVICE_ACCOUNT},
    };
    int n = 0;
    for (const auto& c : accounts)
    {
        std::u16string name = u"AccountSvc" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
        Sc service(create(name.c_str(), c.account, nullptr));
        EXPECT_EQ(service ? 0u : GetLastError(), c.error) << winsim::text::ToUtf8(c.account);
        if (service)
            DeleteService(service.Get());
    }
    Sc self(create(u"SelfSvc", nullptr, u"SelfSvc\0"));
    EXPECT_FALSE(self);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CIRCULAR_DEPENDENCY));

    Sc plain(create(u"PlainSvc", nullptr, nullptr));
    ASSERT_TRUE(plain);
    auto change = [&](const char16_t* account, const char16_t* dependencies) {
        return FailureOf(ChangeServiceConfigW(plain.Get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                              nullptr, nullptr, nullptr, dependencies, account, nullptr, nullptr));
    };
    EXPECT_EQ(change(u".\\NoSuchUser", nullptr), static_cast<DWORD>(ERROR_INVALID_SERVICE_ACCOUNT));
    EXPECT_EQ(change(nullptr, u"plainsvc\0"), static_cast<DWORD>(ERROR_CIRCULAR_DEPENDENCY));
    EXPECT_EQ(change(u"NT AUTHORITY\\LocalService", nullptr), 0u);
    DeleteService(plain.Get());
}

TEST(ServicesConfig, AStaleOrWrongHandleIsInvalidBeforeAnyOtherArgument)
{
    Sc manager(Manager());
    SC_HANDLE stale = CreateOwn(manager.Get(), u"StaleSvc", u"C:\\stale.exe");
    ASSERT_TRUE(stale);
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    ASSERT_TRUE(CloseServiceHandle(stale));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST)) << "success leaves the last error";
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::pair<const char*, SC_HANDLE> handles[] = {
        {"closed", stale}, {"a manager", manager.Get()}, {"an event", reinterpret_cast<SC_HANDLE>(event)}};
    struct Call
    {
        const char* name;
        BOOL (*call)(SC_HANDLE);
    };
    const Call calls[] = {
        {"QueryServiceStatus", [](SC_HANDLE h) { return QueryServiceStatus(h, nullptr); }},
        {"QueryServiceStatusEx",
         [](SC_HANDLE h) { return QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, nullptr, 0, nullptr); }},
        {"QueryServiceConfigW", [](SC_HANDLE h) { return QueryServiceConfigW(h, nullptr, 0, nullptr); }},
        {"ControlService", [](SC_HANDLE h) { return ControlService(h, SERVICE_CONTROL_STOP, nullptr); }},
        {"QueryServiceObjectSecurity",
         [](SC_HANDLE h) { return QueryServiceObjectSecurity(h, DACL_SECURITY_INFORMATION, nullptr, 0, nullptr); }},
        {"SetServiceObjectSecurity",
         [](SC_HANDLE h) { return SetServiceObjectSecurity(h, DACL_SECURITY_INFORMATION, nullptr); }},
        {"StartServiceW", [](SC_HANDLE h) { return StartServiceW(h, 0, nullptr); }},
        {"DeleteService", [](SC_HANDLE h) { return DeleteService(h); }},
        {"ChangeServiceConfigW",
         [](SC_HANDLE h) {
             return ChangeServiceConfigW(h, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
    };
    for (const auto& [kind, handle] : handles)
        for (const auto& c : calls)
            EXPECT_EQ(FailureOf(c.call(handle)), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name << " with " << kind;
    EXPECT_EQ(FailureOf(CloseServiceHandle(stale)), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
}

TEST(ServicesConfig, ChangeKeepsWhatIsNotGiven)
{
    Sc manager(Manager());
    Sc service(CreateOwn(manager.Get(), u"ChangeSvc", u"C:\\old.exe"));
    ASSERT_TRUE(ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                     u"C:\\new.exe", nullptr, nullptr, nullptr, nullptr, nullptr, u"Changed"));
    DWORD error = 0;
    auto buffer = ConfigBuffer(service.Get(), error);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(config->dwStartType, SERVICE_DISABLED);
    EXPECT_EQ(std::u16string(config->lpBinaryPathName), u"C:\\new.exe");
    EXPECT_EQ(std::u16string(config->lpDisplayName), u"Changed");
    EXPECT_EQ(FailureOf(ChangeServiceConfigW(service.Get(), 0x40, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ServicesConfig, DeletedServiceGoesWithItsLastHandle)
{
    Sc manager(Manager());
    Sc service(CreateOwn(manager.Get(), u"DelSvc", u"C:\\del.exe"));
    Sc second(OpenServiceW(manager.Get(), u"delsvc", SERVICE_QUERY_STATUS));
    ASSERT_TRUE(DeleteService(service.Get()));
    EXPECT_EQ(FailureOf(DeleteService(service.Get())), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    EXPECT_FALSE(CreateOwn(manager.Get(), u"DelSvc", u"C:\\del.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));

    ASSERT_TRUE(service.Close());
    Sc still(OpenServiceW(manager.Get(), u"DelSvc", SERVICE_QUERY_STATUS));
    EXPECT_TRUE(still);
    still.Close();
    second.Close();
    EXPECT_FALSE(OpenServiceW(manager.Get(), u"DelSvc", SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(RegistryString(u"DelSvc", u"ImagePath"), u"<missing>");
    EXPECT_EQ(FailureOf(CloseServiceHandle(nullptr)), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
} // namespace
