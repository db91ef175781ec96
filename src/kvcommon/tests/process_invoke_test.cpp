// Starting a command line and waiting for it, and the services'-session test.
#include "KvComn_Platform.h"
#include "KvComn_Process.h"

#include "probe.h"
#include "test_accounts.h"
#include "os_version.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using KvCommon::AccessControl::SecurityAttributes;
using KvCommon::AccessControl::ObjectType::Process;

constexpr char16_t kProbe[] = u"C:\\Tests\\probe.exe";

// The ids of the running processes started from the probe.
std::vector<DWORD> RunningProbes()
{
    std::vector<DWORD> pids;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (std::u16string(entry.szExeFile) == u"probe.exe")
            pids.push_back(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return pids;
}

void TerminateProbes()
{
    for (DWORD pid : RunningProbes())
    {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
        ::CloseHandle(process);
    }
}

class ProcessInvoke : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rxtest::InstallProbe(kProbe)); }
    void TearDown() override { TerminateProbes(); }
};
} // namespace

TEST_F(ProcessInvoke, StartsWaitsAndReportsTheOutcome)
{
    const bool show = true, hide = false;
    struct Case
    {
        const char* name;
        std::u16string arguments; // after the probe's path; a whole line when it starts with C:
        bool wait;
        bool pump;
        const bool* showWindow;
        DWORD timeout;
        bool result;
        DWORD error;
        DWORD exitCode; // 0xDEADBEEF: not written
    } cases[] = {
        {"no wait", u"exit 3", false, false, nullptr, INFINITE, true, 0, 0xDEADBEEF},
        {"wait", u"exit 3", true, false, nullptr, INFINITE, true, 0, 3},
        {"wait pumping, hidden", u"exit 80040201", true, true, &hide, INFINITE, true, 0, 0x80040201},
        {"wait, shown", u"exit 1FF", true, false, &show, 5000, true, 0, 0x1FF},
        {"time-out", u"sleep 100000000", true, false, nullptr, 0, false, WAIT_TIMEOUT, 0xDEADBEEF},
        {"time-out pumping", u"sleep 100000000", true, true, nullptr, 0, false, WAIT_TIMEOUT, 0xDEADBEEF},
        {"missing program", u"C:\\Tests\\missing.exe", true, false, nullptr, INFINITE, false,
         ERROR_FILE_NOT_FOUND, 0xDEADBEEF},
    };
    for (const auto& c : cases)
    {
        SecurityAttributes attributes(Process, false);
        std::u16string line = c.arguments.rfind(u"C:", 0) == 0
                                  ? c.arguments
                                  : u"\"" + std::u16string(kProbe) + u"\" " + c.arguments;
        DWORD exitCode = 0xDEADBEEF, error = 0xFFFF;
        EXPECT_EQ(KvCommon::Process::InvokeProcessSynch(attributes, line, u"", c.wait, c.pump, c.showWindow,
                                                        c.timeout, &exitCode, &error),
                  c.result)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        if (c.error == WAIT_TIMEOUT)
        {
            EXPECT_EQ(RunningProbes().size(), 1u) << c.name << ": the child outlives the time-out";
        }
        TerminateProbes();
    }
}

TEST_F(ProcessInvoke, ForConsoleWaitsInTheCallersFolder)
{
    SecurityAttributes attributes(Process, false);
    const bool hide = false;
    DWORD exitCode = 0, error = 0xFFFF;
    EXPECT_TRUE(KvCommon::Process::InvokeProcessSynchForConsole(
        attributes, u"\"C:\\Tests\\probe.exe\" exit 2A", &hide, &exitCode, INFINITE, &error));
    EXPECT_EQ(exitCode, 0x2Au);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(KvCommon::Process::InvokeProcessSynchForConsole(attributes, u"C:\\Tests\\missing.exe",
                                                                 nullptr, nullptr, INFINITE, nullptr))
        << "the error pointer may be null";
}

TEST(ProcessServiceSession, VistaOrLaterAsksForSessionZero)
{
    bool service = true;
    DWORD error = 0xFFFF;
    ASSERT_TRUE(KvCommon::Process::IsServiceSession(service, &error));
    EXPECT_FALSE(service) << "the console session is no services' session";
    EXPECT_EQ(error, 0u);
}

TEST(ProcessServiceSession, BeforeVistaLocalSystemIsTheServicesSession)
{
    rxtest::ScopedOsVersion xp("xp", KvCommon::Platform::ForgetVersionData);
    ASSERT_TRUE(xp.Ok());
    bool service = true;
    DWORD error = 0xFFFF;
    ASSERT_TRUE(KvCommon::Process::IsServiceSession(service, &error));
    EXPECT_FALSE(service) << "the interactive user";
    {
        rxtest::ActAs system(u"SYSTEM", 0);
        ASSERT_TRUE(system.Ok());
        ASSERT_TRUE(KvCommon::Process::IsServiceSession(service, &error));
        EXPECT_TRUE(service) << "LocalSystem";
    }
}
