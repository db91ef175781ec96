// Who may open the manager and a service: the DACLs are enforced for the requested access,
// and a service's DACL can be read and replaced, by handle or by name.
#include "security_test_support.h"
#include "services_test_support.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <vector>

namespace
{
using namespace svctest;

TEST(ServicesAccess, TheDaclsDecideForTheRequestedAccess)
{
    {
        Sc manager(Manager());
        Sc created(CreateOwn(manager.Get(), u"GuardedSvc", u"C:\\guarded.exe"));
        ASSERT_TRUE(created);
    }
    struct Case
    {
        const char* name;
        const char16_t* user; // null: the machine's administrator
        DWORD managerAccess;
        DWORD serviceAccess;
        DWORD managerError;
        DWORD serviceError;
    };
    const Case cases[] = {
        {"administrator, everything", nullptr, SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS, 0, 0},
        {"user reads", u"Plain", GENERIC_READ, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG, 0, 0},
        {"user may not create", u"Plain", SC_MANAGER_CREATE_SERVICE, 0, ERROR_ACCESS_DENIED, 0},
        {"user may not start", u"Plain", SC_MANAGER_CONNECT, SERVICE_START, 0, ERROR_ACCESS_DENIED},
        {"user may not change the DACL", u"Plain", SC_MANAGER_CONNECT, WRITE_DAC, 0, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<rxtest::ActAs> actAs;
        if (c.user)
            actAs = std::make_unique<rxtest::ActAs>(c.user);
        Sc manager(Manager(c.managerAccess));
        EXPECT_EQ(manager ? 0u : GetLastError(), c.managerError) << c.name;
        if (!manager)
            continue;
        if (!c.serviceAccess)
            continue;
        Sc service(OpenServiceW(manager.Get(), u"guardedsvc", c.serviceAccess));
        EXPECT_EQ(service ? 0u : GetLastError(), c.serviceError) << c.name;
    }
}

TEST(ServicesAccess, AReplacedDaclIsEnforced)
{
    Sc manager(Manager());
    Sc service(CreateOwn(manager.Get(), u"DaclSvc", u"C:\\dacl.exe"));
    ASSERT_TRUE(service);
    DWORD needed = 0;
    EXPECT_EQ(FailureOf(QueryServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed)),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> sd(needed);
    ASSERT_TRUE(QueryServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    EXPECT_NE(std::u16string(text).find(u"(A;;CCLCSWLOCRRC;;;IU)"), std::u16string::npos);
    LocalFree(text);

    // Interactive users lose the right to query the status.
    PSECURITY_DESCRIPTOR tight = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        u"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CC;;;IU)", SDDL_REVISION_1, &tight,
        nullptr));
    ASSERT_TRUE(SetServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, tight));
    LocalFree(tight);
    rxtest::ActAs user(u"Plain");
    Sc userManager(Manager(SC_MANAGER_CONNECT));
    Sc query(OpenServiceW(userManager.Get(), u"DaclSvc", SERVICE_QUERY_STATUS));
    EXPECT_FALSE(query);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Sc config(OpenServiceW(userManager.Get(), u"DaclSvc", SERVICE_QUERY_CONFIG));
    EXPECT_TRUE(config);
}
// The services' named security goes through the manager: the same DACL, the same checks.
TEST(ServicesAccess, NamedSecurityOfAService)
{
    Sc manager(Manager());
    Sc service(CreateOwn(manager.Get(), u"NamedSecSvc", u"C:\\named.exe"));
    ASSERT_TRUE(service);
    auto sddlByName = [](const char16_t* name, DWORD& error) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        error = GetNamedSecurityInfoW(name, SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                      &sd);
        std::u16string sddl;
        LPWSTR text = nullptr;
        if (error == ERROR_SUCCESS && ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                          sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        {
            sddl = text;
            LocalFree(text);
        }
        LocalFree(sd);
        return sddl;
    };
    DWORD error = 0;
    EXPECT_NE(sddlByName(u"namedsecsvc", error).find(u"(A;;CCLCSWLOCRRC;;;IU)"), std::u16string::npos);
    EXPECT_EQ(error, 0u);

    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;BA)(A;;CC;;;IU)", SDDL_REVISION_1,
                                                                     &wanted, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
    std::u16string name = u"NamedSecSvc";
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
              0u);
    EXPECT_EQ(sddlByName(u"NamedSecSvc", error), u"D:(A;;GA;;;BA)(A;;CC;;;IU)");
    std::u16string missing = u"NoSuchSvc";
    EXPECT_EQ(SetNamedSecurityInfoW(missing.data(), SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                    nullptr),
              static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    sddlByName(u"NoSuchSvc", error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    // A user without READ_CONTROL on the service may not read it by name either.
    rxtest::ActAs user(u"Plain");
    sddlByName(u"NamedSecSvc", error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    LocalFree(wanted);
}
} // namespace
