// The object-security base: the DACL change under the action mutex, and the mutex held against
// another process of the machine until the object ends.
#include "RX_ObjectSecurity.h"
#include "RX_ResultCodes.h"

#include "object_security_support.h"
#include "programs.h"

#include <winsim/testing.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace
{
using namespace RX::AccessControl;
using namespace RX::Result;
using namespace object_security_test;

const char16_t* kMutex = u"RX_TEST_OBJECT_SECURITY";
const char16_t* kGlobalMutex = u"Global\\RX_TEST_OBJECT_SECURITY";
const char16_t* kProbe = u"C:\\Tests\\mutexprobe.exe";

// Opens the Administrators' ACE of the services it names, or closes it again; the change
// list's result can be set.
class TestSecurity : public ObjectSecurity
{
public:
    TestSecurity(bool keep, std::vector<const char16_t*> services, HRESULT listResult = kSuccess)
        : ObjectSecurity(keep), m_services(std::move(services)), m_listResult(listResult)
    {
    }
    HRESULT GetUpdateSecurityInfoToEnable(SecurityInfo& info) override { return Fill(info, 0xE01FD); }
    HRESULT GetUpdateSecurityInfoToDisable(SecurityInfo& info) override { return Fill(info, 0xF01FF); }
    std::u16string GetMutexName() override { return kMutex; }

private:
    HRESULT Fill(SecurityInfo& info, DWORD mask)
    {
        for (const char16_t* service : m_services)
            info.emplace(SecurityObjectKey(service, SE_SERVICE), ArrayOfAce{{true, ATL::Sids::Admins(), mask}});
        return m_listResult;
    }

    std::vector<const char16_t*> m_services;
    HRESULT m_listResult;
};

class ObjectSecurityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::path host;
        DWORD error = 0;
        ASSERT_TRUE(winsim::testing::HostPath(kProbe, host, error));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(rxtest::BinDir() / "rxcommon_mutex_probe", host,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        for (HANDLE process : m_processes)
        {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }

    HANDLE Start(const std::u16string& arguments)
    {
        std::u16string line = std::u16string(u"\"") + kProbe + u"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            << GetLastError();
        CloseHandle(info.hThread);
        m_processes.push_back(info.hProcess);
        return info.hProcess;
    }

    // The wait result of another process that tries to take the action mutex for `ms`.
    DWORD TakeElsewhere(DWORD ms)
    {
        const std::string digits = std::to_string(ms);
        HANDLE process = Start(std::u16string(u"take ") + kGlobalMutex + u" " +
                               std::u16string(digits.begin(), digits.end()));
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        return code;
    }

    std::vector<HANDLE> m_processes;
};

TEST_F(ObjectSecurityTest, HoldsTheMutexAcrossProcessesUntilItEnds)
{
    CreateTestService(u"GuardedOne");
    CreateTestService(u"GuardedTwo");
    SetServiceDacl(u"GuardedOne", u"D:(A;;0x000E01FD;;;BA)");
    SetServiceDacl(u"GuardedTwo", u"D:(A;;0x000F01FF;;;BA)");
    auto security = std::make_unique<TestSecurity>(true, std::vector<const char16_t*>{u"GuardedOne", u"GuardedTwo"});
    EXPECT_EQ(security->DisableSecureAccessRights(), kNothingDone); // one DACL had its mask already
    EXPECT_EQ(ServiceRows(u"GuardedOne"), (std::vector<AceRow>{{ACCESS_ALLOWED_ACE_TYPE, 0xF01FF, u"S-1-5-32-544"}}));
    SetServiceDacl(u"GuardedOne", u"D:(A;;0x000E01FD;;;BA)");
    EXPECT_EQ(security->DisableSecureAccessRights(), kNothingDone); // held already: nothing is done
    EXPECT_EQ(ServiceRows(u"GuardedOne")[0].mask, 0xE01FDu);
    EXPECT_EQ(TakeElsewhere(100), static_cast<DWORD>(WAIT_TIMEOUT));
    security.reset();
    EXPECT_EQ(TakeElsewhere(5000), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(ObjectSecurityTest, AFailedChangeKeepsTheMutexOnlyWhenAskedTo)
{
    CreateTestService(u"GuardedThree");
    struct Case
    {
        const char* name;
        bool keep;
        std::vector<const char16_t*> services;
        HRESULT listResult;
        HRESULT result;
        bool held;
    } cases[] = {
        {"change list fails, released", false, {u"GuardedThree"}, kFailed, kFailed, false},
        {"change list fails, kept", true, {u"GuardedThree"}, kFailed, kFailed, true},
        {"nothing to change, kept", false, {}, kNothingFound, kNothingFound, true},
        {"no object handled, released", false, {u"NoSuchService"}, kSuccess, kFailed, false},
        {"no object handled, kept", true, {u"NoSuchService"}, kSuccess, kFailed, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSecurity security(c.keep, c.services, c.listResult);
        EXPECT_EQ(security.DisableSecureAccessRights(), c.result);
        EXPECT_EQ(TakeElsewhere(c.held ? 100 : 5000), static_cast<DWORD>(c.held ? WAIT_TIMEOUT : WAIT_OBJECT_0));
    }
}

// Putting the protection back writes protected DACLs to the objects that are left, passes
// over those that are gone, and holds the mutex as a disable does.
TEST_F(ObjectSecurityTest, EnableProtectsWhatIsLeft)
{
    CreateTestService(u"GuardedFour");
    SetServiceDacl(u"GuardedFour", u"D:(A;;0x000F01FF;;;BA)");
    {
        TestSecurity security(true, {u"GuardedFour", u"NoSuchService"});
        EXPECT_EQ(security.EnableSecureAccessRights(), kSuccess);
        EXPECT_EQ(ServiceRows(u"GuardedFour"), (std::vector<AceRow>{{ACCESS_ALLOWED_ACE_TYPE, 0xE01FD, u"S-1-5-32-544"}}));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        ASSERT_EQ(GetNamedSecurityInfoW(u"GuardedFour", SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                        nullptr, &descriptor),
                  0u);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
        LocalFree(descriptor);
        EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "written as a protected DACL";
        EXPECT_EQ(TakeElsewhere(100), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    TestSecurity gone(false, {u"NoSuchService"});
    EXPECT_EQ(gone.EnableSecureAccessRights(), kNothingFound) << "nothing left to protect is no failure";
}

// A holder that dies leaves the mutex abandoned: the waiting object owns it as after any other
// wait, goes on with its change, and holds the mutex until it ends.
TEST_F(ObjectSecurityTest, AnAbandonedMutexIsOwnedAndTheChangeGoesOn)
{
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"Global\\RX_TEST_OBJECT_SECURITY_READY");
    ASSERT_NE(ready, nullptr);
    HANDLE holder = Start(std::u16string(u"hold ") + kGlobalMutex + u" Global\\RX_TEST_OBJECT_SECURITY_READY");
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    // Another handle keeps the mutex alive, as the product's other processes do.
    HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, kGlobalMutex);
    ASSERT_NE(other, nullptr);

    std::mutex lock;
    std::condition_variable changed;
    bool done = false, checked = false;
    HRESULT result = 0;
    std::thread worker([&] {
        TestSecurity security(true, {});
        HRESULT hr = security.DisableSecureAccessRights();
        std::unique_lock<std::mutex> guard(lock);
        result = hr;
        done = true;
        changed.notify_all();
        changed.wait(guard, [&] { return checked; }); // the object lives on while the test looks
    });
    EXPECT_TRUE(TerminateProcess(holder, 1)); // before or while the object waits: abandoned either way
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done; });
    }
    EXPECT_TRUE(SUCCEEDED(result)) << std::hex << result;
    EXPECT_EQ(TakeElsewhere(100), static_cast<DWORD>(WAIT_TIMEOUT)) << "held by the object";
    {
        std::lock_guard<std::mutex> guard(lock);
        checked = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(TakeElsewhere(5000), static_cast<DWORD>(WAIT_OBJECT_0)) << "given back at its end";
    CloseHandle(other);
    CloseHandle(ready);
}
} // namespace
