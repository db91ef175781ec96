// The service control of the main service, against the stand-in main service on the test's
// machine, whose clock runs 100 times faster: a pause of 1000 ms takes 10 ms.
#include "RX_ResultCodes.h"
#include "RX_ServiceControl.h"

#include "machine_journal.h"
#include "standin_install.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
using namespace RX::Result;
using namespace rxtest;

constexpr const char16_t* kService = u"KVBXService";
constexpr const char* kImage = "KVBXService.exe";
constexpr const char16_t* kServiceCore = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ServiceCore";

// "Rein", or -1 when it is missing.
long long Rein()
{
    LSTATUS status = ERROR_SUCCESS;
    const std::string bytes = rxtest::GetAt(HKEY_LOCAL_MACHINE, kServiceCore, u"Rein", nullptr, &status);
    DWORD value = 0;
    if (status != ERROR_SUCCESS || bytes.size() != sizeof value)
        return -1;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

class ServiceControlTest : public ::testing::Test
{
protected:
    // How many times faster than the host the machine's clock runs.
    virtual DWORD Rate() const { return 100; }
    // Each test starts from a stand-in without the behaviour, the request and the journal of
    // the tests before it.
    void SetUp() override
    {
        ForgetBehaviour(kImage);
        winsim::UniqueKey core;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceCore, 0, KEY_SET_VALUE, core.Out()) == ERROR_SUCCESS)
            RegDeleteValueW(core.Get(), u"Rein");
        m_journalMark = JournalMark();
        FastClock(Rate());
        ASSERT_TRUE(InstallService(kService, kImage));
    }
    void TearDown() override { EndService(kService); }

    // Whether the service journalled the text since the test began.
    bool Journalled(const std::string& text) const
    {
        for (const auto& entry : rxtest::Journalled(kImage, m_journalMark))
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Journalled by now or within a few seconds of the host's time: what a service does on its own
    // thread after a call has returned is seen when it happens, however loaded the host is.
    bool JournalledSoon(const std::string& text) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Journalled(text))
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Starts the service and waits until it holds its mutex.
    void StartFully()
    {
        ASSERT_EQ(ServiceControl::StartService(), kSuccess);
        DWORD checks = 500, pause = 1000;
        ASSERT_EQ(ServiceControl::WaitServiceStartCompletion(checks, pause, nullptr, true), kSuccess);
    }

private:
    long long m_journalMark = 0;
};

TEST_F(ServiceControlTest, AStoppedServiceIsStartedAndWaitedFor)
{
    DWORD state = 0;
    EXPECT_EQ(ServiceControl::IsServiceRunning(&state), kNothingDone);
    EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(ServiceControl::StopService(), kSuccess);
    EXPECT_EQ(Rein(), -1); // nothing written for a stopped service
    DWORD checks = 5, pause = 1000, none = 0;
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(checks, pause, nullptr, true), kFailed);
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(none, pause, nullptr, true), kEmptyArgument);
    EXPECT_EQ(ServiceControl::WaitServiceStop(checks, pause, kService), kSuccess);
    EXPECT_EQ(ServiceControl::WaitServiceStop(checks, pause, u"NoSuchService"),
              HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST));

    EXPECT_EQ(ServiceControl::StartService(), kSuccess);
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(nullptr, true), kSuccess); // the registry's defaults
    EXPECT_EQ(ServiceControl::IsServiceRunning(&state), kSuccess);
    EXPECT_EQ(state, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ServiceControl::StartService(), kSuccess); // running already
}

TEST_F(ServiceControlTest, RunningWithoutTheMutexIsNotStartedYet)
{
    SetBehaviour(kImage, u"MutexDelaySeconds", 50); // half a second of host time
    ASSERT_EQ(ServiceControl::StartService(), kSuccess);
    DWORD few = 2, many = 1000, pause = 1000;
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(few, pause, nullptr, true), kFailed);

    KvCommon::Synchronize::Event cancel(INFINITE);
    ASSERT_TRUE(cancel.Create(u"", false, true, true, 0));
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(many, pause, &cancel, true), kNothingDone);
    ASSERT_TRUE(cancel.ResetEvent());
    EXPECT_EQ(ServiceControl::WaitServiceStartCompletion(many, pause, &cancel, true), kSuccess);
}

// StartService gives a start-pending service a fixed number of checks; at a 25-fold clock they
// last about 5 s of host time, which a loaded host needs, while the service stays pending
// for 0.6 s.
class ServiceControlSlowerClockTest : public ServiceControlTest
{
protected:
    DWORD Rate() const override { return 25; }
};

TEST_F(ServiceControlSlowerClockTest, AStartPendingServiceIsWaitedForUntilItRuns)
{
    SetBehaviour(kImage, u"StartPendingSeconds", 15);
    std::thread starter([] {
        ScHandle service = OpenNamedService(kService, SERVICE_START);
        StartServiceW(service.Get(), 0, nullptr);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ServiceState(kService) != SERVICE_START_PENDING && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DWORD state = 0;
    EXPECT_EQ(ServiceControl::IsServiceRunning(&state), kStartPending);
    EXPECT_EQ(ServiceControl::StopService(), kStartPending);
    EXPECT_EQ(Rein(), -1);
    EXPECT_EQ(ServiceControl::StartService(), kSuccess);
    EXPECT_EQ(ServiceState(kService), static_cast<DWORD>(SERVICE_RUNNING));
    starter.join();
}

TEST_F(ServiceControlTest, StopThroughTheFlagAndThePulse)
{
    StartFully();
    EXPECT_EQ(ServiceControl::StopService(), kSuccess);
    EXPECT_EQ(Rein(), 1);
    DWORD checks = 500, pause = 1000;
    EXPECT_EQ(ServiceControl::WaitServiceStop(checks, pause, kService), kSuccess);
    EXPECT_TRUE(Journalled("exit event, Rein=1"));
}

TEST_F(ServiceControlTest, AServiceThatNeverStops)
{
    SetBehaviour(kImage, u"IgnoreStop", 1);
    StartFully();
    EXPECT_EQ(ServiceControl::StopService(), kSuccess);
    DWORD checks = 20, pause = 1000;
    EXPECT_EQ(ServiceControl::WaitServiceStop(checks, pause, kService), kFailed);
    EXPECT_EQ(ServiceState(kService), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(JournalledSoon("exit event, Rein=1 ignored"));
}
} // namespace
