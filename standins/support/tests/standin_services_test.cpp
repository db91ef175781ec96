// The neighbour-service stand-ins and the user interface's instance holder on a test machine:
// they start, run and stop as their behaviour settings say, and journal what they did.
#include "machine_journal.h"
#include "standin_install.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using namespace rxtest;

// Polls the service's state for up to ten seconds of host time.
bool Reaches(const char16_t* name, DWORD state)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        if (ServiceState(name) == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether the source journalled the text after the mark.
bool Journalled(const std::string& source, const std::string& text, long long mark)
{
    for (const auto& entry : rxtest::Journalled(source, mark))
        if (entry.find(text) != std::string::npos)
            return true;
    return false;
}

// Sends the control; the status its answer gives, into `status` when asked.
bool Control(const char16_t* name, DWORD control, SERVICE_STATUS* status = nullptr)
{
    ScHandle service = OpenNamedService(name, SERVICE_STOP);
    SERVICE_STATUS answer{};
    return service && ControlService(service.Get(), control, status ? status : &answer);
}

// 0, or the error of the start.
DWORD Start(const char16_t* name)
{
    ScHandle service = OpenNamedService(name, SERVICE_START);
    if (!service)
        return GetLastError();
    return StartServiceW(service.Get(), 0, nullptr) ? 0 : GetLastError();
}

TEST(StandinServices, StartRunAndStopAsTheirSettingsSay)
{
    FastClock(100); // a second of pending takes 10 ms
    struct Case
    {
        const char* name;
        const char16_t* service;
        const char* file;
        const char16_t* setting; // null: the defaults
        DWORD value;
    };
    const Case cases[] = {
        {"kvcomm, plain", u"kvcomm", "kvcomm.exe", nullptr, 0},
        {"engine, start pending first", u"KVBMServer", "KVBMSRV.exe", u"StartPendingSeconds", 20},
        {"main service, stop pending first", u"KVBXService", "KVBXService.exe", u"StopPendingSeconds", 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(InstallService(c.service, c.file));
        ForgetBehaviour(c.file);
        const long long mark = JournalMark();
        if (c.setting)
            SetBehaviour(c.file, c.setting, c.value);
        ASSERT_EQ(0u, Start(c.service));
        EXPECT_TRUE(Reaches(c.service, SERVICE_RUNNING));
        EXPECT_TRUE(Control(c.service, SERVICE_CONTROL_STOP));
        EXPECT_TRUE(Reaches(c.service, SERVICE_STOPPED));
        EXPECT_TRUE(Journalled(c.file, "running", mark));
        EXPECT_TRUE(Journalled(c.file, "stopped", mark));
        if (c.setting)
        {
            const std::string pending =
                std::u16string(c.setting) == u"StartPendingSeconds" ? "start pending for 20 s" : "stopping";
            EXPECT_TRUE(Journalled(c.file, pending, mark));
        }
    }
}

// The status a stop's answer gives (the one `sc stop` prints) shows the stop under way, or its
// end: the service reports stop pending before its handler returns. Without that report the
// answer raced the service's own thread and could read running; a few rounds of each service
// catch that race.
TEST(StandinServices, AStopsAnswerShowsTheStopUnderWay)
{
    FastClock(100);
    struct Case
    {
        const char16_t* service;
        const char* file;
    };
    for (const auto& [service, file] : {Case{u"kvcomm", "kvcomm.exe"}, Case{u"KVBXService", "KVBXService.exe"}})
    {
        SCOPED_TRACE(file);
        ASSERT_TRUE(InstallService(service, file));
        ForgetBehaviour(file);
        for (int round = 0; round < 10; ++round)
        {
            ASSERT_EQ(0u, Start(service));
            ASSERT_TRUE(Reaches(service, SERVICE_RUNNING));
            SERVICE_STATUS answer{};
            EXPECT_TRUE(Control(service, SERVICE_CONTROL_STOP, &answer));
            EXPECT_TRUE(answer.dwCurrentState == SERVICE_STOP_PENDING || answer.dwCurrentState == SERVICE_STOPPED)
                << "round " << round << ": state " << answer.dwCurrentState;
            ASSERT_TRUE(Reaches(service, SERVICE_STOPPED));
        }
    }
}

TEST(StandinServices, FailedStartAndIgnoredStop)
{
    ASSERT_TRUE(InstallService(u"kvcomm", "kvcomm.exe"));
    ForgetBehaviour("kvcomm.exe");
    const long long mark = JournalMark();
    SetBehaviour("kvcomm.exe", u"FailStart", 5);
    // The start returns once the service's process has connected; the failure shows in the
    // status the service then reports.
    EXPECT_EQ(Start(u"kvcomm"), 0u);
    EXPECT_TRUE(Reaches(u"kvcomm", SERVICE_STOPPED));
    ScHandle failed = OpenNamedService(u"kvcomm", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    ASSERT_TRUE(failed && QueryServiceStatus(failed.Get(), &status));
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(status.dwServiceSpecificExitCode, 5u);
    EXPECT_TRUE(Journalled("kvcomm.exe", "failed to start: 5", mark));

    SetBehaviour("kvcomm.exe", u"FailStart", 0);
    SetBehaviour("kvcomm.exe", u"IgnoreStop", 1);
    ASSERT_EQ(0u, Start(u"kvcomm"));
    ASSERT_TRUE(Reaches(u"kvcomm", SERVICE_RUNNING));
    EXPECT_TRUE(Control(u"kvcomm", SERVICE_CONTROL_STOP));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ServiceState(u"kvcomm"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(Journalled("kvcomm.exe", "stop control 1 ignored", mark));
    EndService(u"kvcomm");
    EXPECT_TRUE(Reaches(u"kvcomm", SERVICE_STOPPED));
}

// Whether the named mutex exists, polled for up to ten seconds until it is `wanted`.
bool MutexBecomes(const char16_t* name, bool wanted)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
        if (mutex)
            CloseHandle(mutex);
        if ((mutex != nullptr) == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(StandinServices, InstanceHolderHoldsItsMutexUntilEnded)
{
    const std::u16string image = InstallStandin("RXUI.exe");
    struct Case
    {
        DWORD local;
        const char16_t* mutex;
    };
    for (const Case& c : {Case{0, u"Global\\ZARO_MUTEX_RXUI"}, Case{1, u"Local\\ZARO_MUTEX_RXUI_Local"}})
    {
        SCOPED_TRACE(rxtest::Shown(c.mutex));
        SetBehaviour("RXUI.exe", u"Local", c.local);
        std::u16string commandLine = u"\"" + image + u"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process));
        EXPECT_TRUE(MutexBecomes(c.mutex, true));
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_TRUE(MutexBecomes(c.mutex, false));
    }
}
} // namespace
