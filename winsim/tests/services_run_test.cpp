// Running services: own-process services started as processes of the machine, their
// controls and their ends; drivers that change state without a process.
#include "services_test_support.h"
#include "testservice.h"

#include <gtest/gtest.h>

#include <processthreadsapi.h>
#include <synchapi.h>
#include <winreg.h>

#include <csignal>
#include <string>
#include <thread>

#include "winsim/unique_handle.h"
#include "process/process_table.h"
#include "services/status_store.h"
#include "registry_test_support.h"

namespace
{
using namespace svctest;

class ServicesRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image = rxtest::InstallTestService();
        m_manager.Reset(Manager());
        ASSERT_TRUE(m_manager);
    }

    SC_HANDLE Create(const std::u16string& name, const std::string& mode)
    {
        return CreateOwn(m_manager.Get(), name, m_image + u" " + std::u16string(mode.begin(), mode.end()));
    }

    SERVICE_STATUS_PROCESS StatusEx(SC_HANDLE service)
    {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof(status),
                             &needed);
        return status;
    }

    // Polls the status until it is `state` (the service reports asynchronously after a control).
    bool Reaches(SC_HANDLE service, DWORD state)
    {
        for (int i = 0; i < 500; ++i)
        {
            if (Status(service).dwCurrentState == state)
                return true;
            Sleep(10);
        }
        return false;
    }

    std::u16string m_image;
    Sc m_manager;
};

TEST_F(ServicesRun, StartsAsAProcessAndStopsOnTheStopControl)
{
    Sc service(Create(u"RunSvc", "run"));
    ASSERT_TRUE(service);
    EXPECT_EQ(Status(service.Get()).dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_NEVER_STARTED));
    ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr)) << GetLastError();
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_RUNNING));
    auto running = StatusEx(service.Get());
    EXPECT_EQ(running.dwControlsAccepted, SERVICE_ACCEPT_STOP);
    ASSERT_NE(running.dwProcessId, 0u);
    EXPECT_EQ(FailureOf(StartServiceW(service.Get(), 0, nullptr)), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));

    // The service process is a process of the machine: the starter's child, in session 0,
    // as LocalSystem, and its end gives its exit code to whoever holds a handle to it.
    winsim::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, running.dwProcessId));
    ASSERT_TRUE(process) << GetLastError();
    winsim::process::ProcessRecord record;
    ASSERT_EQ(winsim::process::RecordOfPid(running.dwProcessId, record), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(record.identity.parentPid, GetCurrentProcessId());
    EXPECT_EQ(record.identity.sessionId, 0u);
    EXPECT_EQ(record.identity.userName, u"SYSTEM");
    EXPECT_EQ(record.identity.imagePath, m_image);

    SERVICE_STATUS status{};
    EXPECT_EQ(FailureOf(ControlService(service.Get(), SERVICE_CONTROL_PAUSE, &status)),
              static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    ASSERT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(status.dwCurrentState == SERVICE_STOP_PENDING || status.dwCurrentState == SERVICE_STOPPED);
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_STOPPED));
    auto stopped = StatusEx(service.Get());
    EXPECT_EQ(stopped.dwWin32ExitCode, 0u);
    EXPECT_EQ(stopped.dwProcessId, 0u);
    EXPECT_EQ(FailureOf(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)),
              static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    ASSERT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(process.Get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);

    // A service that stopped by itself starts again.
    ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr)) << GetLastError();
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_RUNNING));
    ASSERT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(Reaches(service.Get(), SERVICE_STOPPED));
}

// The start returns once the service process has connected, without waiting for it to run;
// what the service does next shows in its status.
TEST_F(ServicesRun, StartOutcomes)
{
    struct Case
    {
        const char* name;
        const char* mode;
        const char16_t* argument;
        DWORD start;      // the start's error
        DWORD afterStart; // the state the start leaves (0: not checked)
        DWORD settles;    // the state the service then reaches
        DWORD win32;      // the exit codes once stopped
        DWORD specific;
    };
    const Case cases[] = {
        {"slow start with check points", "slow", nullptr, 0, SERVICE_START_PENDING, SERVICE_RUNNING, 0, 0},
        {"process ends before it connects", "exit", nullptr, ERROR_PROCESS_ABORTED, SERVICE_STOPPED, SERVICE_STOPPED,
         ERROR_PROCESS_ABORTED, 3},
        {"service stops with its own error", "run", u"fail", 0, 0, SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string mode = c.mode;
        Sc service(Create(std::u16string(u"Outcome") + std::u16string(mode.begin(), mode.end()), c.mode));
        LPCWSTR args[] = {u"Outcome", c.argument};
        EXPECT_EQ(FailureOf(StartServiceW(service.Get(), c.argument ? 2 : 0, c.argument ? args : nullptr)), c.start);
        if (c.afterStart)
        {
            EXPECT_EQ(Status(service.Get()).dwCurrentState, c.afterStart);
        }
        ASSERT_TRUE(Reaches(service.Get(), c.settles));
        if (c.settles == SERVICE_RUNNING)
        {
            SERVICE_STATUS ignored;
            ControlService(service.Get(), SERVICE_CONTROL_STOP, &ignored);
            ASSERT_TRUE(Reaches(service.Get(), SERVICE_STOPPED));
        }
        auto status = Status(service.Get());
        EXPECT_EQ(status.dwWin32ExitCode, c.win32);
        EXPECT_EQ(status.dwServiceSpecificExitCode, c.specific);
    }
}

TEST_F(ServicesRun, AStartThatNeverConnectsTimesOut)
{
    {
        rxtest::Key control;
        ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control", control), ERROR_SUCCESS);
        rxtest::SetDword(control.Get(), u"ServicesPipeTimeout", 300);
    }

    Sc service(Create(u"HangSvc", "hang"));
    EXPECT_EQ(FailureOf(StartServiceW(service.Get(), 0, nullptr)), static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
    auto status = Status(service.Get());
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
}

TEST_F(ServicesRun, AServiceProcessThatDiesIsStoppedWithItsExitCode)
{
    Sc service(Create(u"DieSvc", "run"));
    ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr));
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_RUNNING));
    SERVICE_STATUS status{};
    ControlService(service.Get(), 200, &status); // the process ends inside its handler
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_STOPPED));
    status = Status(service.Get());
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_PROCESS_ABORTED));
    EXPECT_EQ(status.dwServiceSpecificExitCode, 42u);

    // The control that the ended process never answered is not handed to the next run (whose
    // handler it would reach, had ServiceMain registered one before the first look).
    ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr)) << "a stopped service starts again";
    EXPECT_EQ(winsim::services::ControlAnswer(u"DieSvc", 1), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    ASSERT_TRUE(Reaches(service.Get(), SERVICE_RUNNING));
    EXPECT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_INTERROGATE, &status)) << GetLastError();
    EXPECT_EQ(Status(service.Get()).dwCurrentState, SERVICE_RUNNING);
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    EXPECT_TRUE(Reaches(service.Get(), SERVICE_STOPPED));
    EXPECT_EQ(Status(service.Get()).dwWin32ExitCode, 0u);
}

// The server records a killed service process's end in the service's status before the
// process counts as ended: whoever its end wakes reads the exit code at once, and the status
// keeps whether the process had connected.
TEST_F(ServicesRun, AKilledServiceProcessLeavesItsExitCodeInTheStatus)
{
    struct Case
    {
        const char* name;
        const char16_t* service;
        const char* mode;
        bool connects;
        int signal;    // killed by the host with this signal, else by TerminateProcess
        DWORD exitCode;
    };
    const Case cases[] = {
        {"killed before it connects", u"KillEarly", "hang", false, 0, 77},
        {"terminated after it connected", u"KillLate", "run", true, 0, 78},
        {"killed by the host after it connected", u"KillHost", "run", true, SIGKILL, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string name = c.service;
        Sc service(Create(name, c.mode));
        ASSERT_TRUE(service);
        DWORD pid = 0;
        winsim::UniqueHandle process;
        auto kill = [&] {
            process.Reset(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
            ASSERT_TRUE(process) << GetLastError();
            if (c.signal)
                ASSERT_EQ(::kill(static_cast<pid_t>(pid), c.signal), 0);
            else
                ASSERT_TRUE(TerminateProcess(process.Get(), c.exitCode)) << GetLastError();
        };
        if (c.connects)
        {
            ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr)) << GetLastError();
            ASSERT_TRUE(Reaches(service.Get(), SERVICE_RUNNING));
            pid = StatusEx(service.Get()).dwProcessId;
            kill();
        }
        else
        {
            // The start waits for the process to connect: it is killed meanwhile.
            std::thread killer([&] {
                for (int i = 0; i < 2000 && (pid == 0 || pid == GetCurrentProcessId()); ++i)
                {
                    Sleep(5);
                    pid = winsim::services::ReadStatus(name).pid;
                }
                kill();
            });
            EXPECT_EQ(FailureOf(StartServiceW(service.Get(), 0, nullptr)), static_cast<DWORD>(ERROR_PROCESS_ABORTED));
            killer.join();
        }
        ASSERT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
        auto status = StatusEx(service.Get());
        EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
        EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_PROCESS_ABORTED));
        EXPECT_EQ(status.dwServiceSpecificExitCode, c.exitCode);
        EXPECT_EQ(status.dwProcessId, 0u);
        EXPECT_EQ(winsim::services::ReadStatus(name).connected, c.connects);
    }
}

TEST_F(ServicesRun, DisabledAndDeletedServicesDoNotStart)
{
    Sc disabled(CreateOwn(m_manager.Get(), u"OffSvc", m_image + u" run", SERVICE_DISABLED));
    EXPECT_EQ(FailureOf(StartServiceW(disabled.Get(), 0, nullptr)), static_cast<DWORD>(ERROR_SERVICE_DISABLED));

    Sc running(Create(u"GoingSvc", "run"));
    ASSERT_TRUE(StartServiceW(running.Get(), 0, nullptr));
    ASSERT_TRUE(Reaches(running.Get(), SERVICE_RUNNING));
    ASSERT_TRUE(DeleteService(running.Get()));
    running.Close();
    Sc again(OpenServiceW(m_manager.Get(), u"GoingSvc", SERVICE_ALL_ACCESS));
    ASSERT_TRUE(again) << "a running service stays until it stops";
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(again.Get(), SERVICE_CONTROL_STOP, &status));
    ASSERT_TRUE(Reaches(again.Get(), SERVICE_STOPPED));
    again.Close();
    EXPECT_FALSE(OpenServiceW(m_manager.Get(), u"GoingSvc", SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(ServicesRun, DriversChangeStateWithoutAProcess)
{
    Sc driver(CreateOwn(m_manager.Get(), u"SimDrv", u"System32\\drivers\\simdrv.sys", SERVICE_DEMAND_START,
                        SERVICE_KERNEL_DRIVER));
    ASSERT_TRUE(driver);
    ASSERT_TRUE(StartServiceW(driver.Get(), 0, nullptr));
    EXPECT_EQ(StatusEx(driver.Get()).dwCurrentState, SERVICE_RUNNING);
    EXPECT_EQ(StatusEx(driver.Get()).dwProcessId, 0u);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(driver.Get(), SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
}
} // namespace
