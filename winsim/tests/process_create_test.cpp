// Processes of the machine: starting programs, their exit codes, waits and termination.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <fileapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "core/paths.h"
#include "process_machine.h"
#include "test_accounts.h"
#include "testservice.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

using rxtest::ProbeTest;
using winsim::UniqueHandle;

namespace
{
class ProcessCreate : public ProbeTest
{
public:
    using ProbeTest::Start;
};
} // namespace

TEST_F(ProcessCreate, FullExitCodesReachGetExitCodeProcess)
{
    struct Case
    {
        std::u16string arguments;
        DWORD code;
    } cases[] = {
        {u"exit 0", 0},
        {u"exit 3", 3},
        {u"exit 1FF", 0x1FF},
        {u"exit 80040201", 0x80040201u},
        {u"exitprocess 12345678", 0x12345678u},
    };
    for (const auto& c : cases)
    {
        UniqueHandle process = Start(c.arguments);
        ASSERT_TRUE(process) << m_error;
        EXPECT_EQ(ExitCodeOf(process), c.code) << std::string(c.arguments.begin(), c.arguments.end());
    }
}

TEST_F(ProcessCreate, ATimeOutLeavesTheChildRunning)
{
    UniqueHandle process = Start(u"sleep 100000000");
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 30), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.Get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ASSERT_TRUE(TerminateProcess(process.Get(), 0xE0000007u));
    EXPECT_EQ(ExitCodeOf(process), 0xE0000007u);
    EXPECT_FALSE(TerminateProcess(process.Get(), 1)) << "an ended process cannot be terminated";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ProcessCreate, Failures)
{
    // Files that are no programs: text, and the probe cut short of its segments.
    std::filesystem::path probe, text, truncated;
    DWORD mapping = 0;
    ASSERT_TRUE(winsim::paths::ToHost(rxtest::kProbe, probe, mapping));
    text = probe.parent_path() / "text.exe";
    truncated = probe.parent_path() / "truncated.exe";
    std::ofstream(text) << "not a program\n";
    std::filesystem::copy_file(probe, truncated, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(truncated, 4096);
    for (const auto& file : {text, truncated})
        std::filesystem::permissions(file, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    std::filesystem::copy_file(text, probe.parent_path() / "plain.exe", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(probe.parent_path() / "plain.exe", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::remove);
    std::u16string tooLong = u"C:\\Tests\\probe.exe exit 0 " + std::u16string(32767, u'x');

    struct Case
    {
        const char* name;
        const char16_t* application;
        std::u16string line;
        const char16_t* directory;
        DWORD error;
    } cases[] = {
        {"no such program", nullptr, u"C:\\Tests\\missing.exe a", nullptr, ERROR_FILE_NOT_FOUND},
        {"no such program on the search path", nullptr, u"nothing-here", nullptr, ERROR_FILE_NOT_FOUND},
        {"no such folder", u"C:\\Nowhere\\probe.exe", u"probe exit 0", nullptr, ERROR_PATH_NOT_FOUND},
        {"no such working folder", nullptr, u"C:\\Tests\\probe.exe exit 0", u"C:\\Nowhere", ERROR_DIRECTORY},
        {"a text file", nullptr, u"C:\\Tests\\text.exe", nullptr, ERROR_BAD_EXE_FORMAT},
        {"a text file without the host's execute bit", nullptr, u"C:\\Tests\\plain.exe", nullptr,
         ERROR_BAD_EXE_FORMAT},
        {"a truncated program", nullptr, u"C:\\Tests\\truncated.exe", nullptr, ERROR_BAD_EXE_FORMAT},
        {"a command line of 32,767 characters and more", nullptr, tooLong, nullptr, ERROR_FILENAME_EXCED_RANGE},
    };
    for (auto& c : cases)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info;
        std::memset(&info, 0xCC, sizeof info);
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(c.application, c.line.data(), nullptr, nullptr, FALSE, 0, nullptr, c.directory,
                                    &startup, &info))
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(info.hProcess, nullptr) << c.name;
        EXPECT_EQ(info.hThread, nullptr) << c.name;
        EXPECT_EQ(info.dwProcessId, 0u) << c.name;
        EXPECT_EQ(info.dwThreadId, 0u) << c.name;
    }
}

// An environment the machine cannot pass on fails the call, and the caller goes on; one near
// the limit (past what the host's sockets send by default) gets through.
TEST_F(ProcessCreate, AnEnvironmentTooLargeFailsTheCallOnly)
{
    // A Unicode block of `variables` variables of 110,000 characters each.
    auto block = [](int variables) {
        std::u16string text;
        for (int i = 0; i < variables; ++i)
            text += u"BIG" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"=" + std::u16string(110000, u'v') +
                    u'\0';
        return text + u'\0';
    };
    struct Case
    {
        const char* name;
        int variables;
        DWORD error;
    } cases[] = {
        {"three variables (330 KB)", 3, ERROR_NOT_ENOUGH_MEMORY},
        {"two variables (220 KB)", 2, ERROR_SUCCESS},
    };
    for (const auto& c : cases)
    {
        std::u16string environment = block(c.variables);
        SetLastError(12345);
        auto started = rxtest::StartProcess(std::u16string(u"\"") + rxtest::kProbe + u"\" exit 0",
                                            CREATE_UNICODE_ENVIRONMENT, environment.data());
        EXPECT_EQ(started.started, c.error == ERROR_SUCCESS) << c.name;
        if (!started)
        {
            EXPECT_EQ(started.error, c.error) << c.name;
            continue;
        }
        EXPECT_EQ(ExitCodeOf(started.process), 0u) << c.name;
    }
    UniqueHandle after = Start(u"exit 7");
    ASSERT_TRUE(after) << "the caller still reaches the machine: " << m_error;
    EXPECT_EQ(ExitCodeOf(after), 7u);
}

TEST_F(ProcessCreate, TheChildSeesTheCommandLineAndItsArguments)
{
    std::string out = OutputOf(u"args \"two words\" back\\\\\"slash\\\"");
    EXPECT_EQ(out, "\"C:\\Tests\\probe.exe\" args \"two words\" back\\\\\"slash\\\"\n"
                   "[C:\\Tests\\probe.exe]\n[args]\n[two words]\n[back\\slash\"]\n");
}

TEST_F(ProcessCreate, UnquotedProgramPathsAreTriedWordByWord)
{
    std::filesystem::path probe, copy;
    DWORD error;
    ASSERT_TRUE(winsim::paths::ToHost(rxtest::kProbe, probe, error));
    ASSERT_TRUE(winsim::paths::ToHost(u"C:\\Tests\\Two Words\\probe.exe", copy, error));
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(probe, copy);
    auto started = rxtest::StartProcess(u"C:\\Tests\\Two Words\\probe exit 2A");
    ASSERT_TRUE(started);
    // The program is found, but its arguments split at every blank: argv[1] is "Words\probe",
    // a verb the probe does not know (2).
    EXPECT_EQ(ExitCodeOf(started.process), 2u);
    EXPECT_EQ(WaitForSingleObject(started.thread.Get(), 0), WAIT_OBJECT_0) << "its first thread ended with it";
}

TEST_F(ProcessCreate, AProgramCopiedIntoTheDriveFindsTheLayersLibrary)
{
    // TestService.exe looks for the layer's library beside itself, which its copy in the
    // machine's drive does not have; the child must be given the way to it, whatever the
    // caller's own library path.
    std::u16string line = rxtest::InstallTestService() + u" exit";
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    std::string restore = saved ? saved : "";
    unsetenv("LD_LIBRARY_PATH");
    auto started = rxtest::StartProcess(line);
    if (saved)
        setenv("LD_LIBRARY_PATH", restore.c_str(), 1);
    ASSERT_TRUE(started) << started.error;
    EXPECT_EQ(ExitCodeOf(started.process), 3u) << "127: the program could not load the layer";
}

// A running program's image: its descriptor decides first, then writing it is a sharing
// violation, and MAXIMUM_ALLOWED gets a handle that reads it but cannot write.
TEST_F(ProcessCreate, ARunningImageIsCheckedThenHeldAgainstWriting)
{
    const char16_t* image = u"C:\\Tests\\running.exe";
    ASSERT_TRUE(rxtest::InstallProbe(image));
    ASSERT_EQ(rxtest::SetFileDacl(image, u"D:P(A;;FA;;;BA)(A;;0x1200a9;;;BU)"), static_cast<DWORD>(ERROR_SUCCESS));
    rxtest::AddUser(u"reader", u"S-1-5-21-7-7-7-1502", {u"Users"});
    auto started = rxtest::StartProcess(std::u16string(image) + u" sleep 100000000");
    ASSERT_TRUE(started);
    const UniqueHandle& process = started.process;

    struct Case
    {
        const char* name;
        const char16_t* user; // null: the test's own (an administrator)
        DWORD access;
        DWORD error;
    } cases[] = {
        {"a standard user asking to write", u"reader", GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {"an administrator asking to write", nullptr, GENERIC_WRITE, ERROR_SHARING_VIOLATION},
        {"an administrator asking to read", nullptr, GENERIC_READ, ERROR_SUCCESS},
        {"a standard user asking to read", u"reader", GENERIC_READ, ERROR_SUCCESS},
        {"an administrator asking for the most", nullptr, MAXIMUM_ALLOWED, ERROR_SUCCESS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<rxtest::ActAs> as;
        if (c.user)
            as.emplace(c.user);
        SetLastError(12345);
        UniqueHandle file(CreateFileW(image, c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        if (!file)
            continue;
        char byte = 0;
        DWORD done = 0;
        EXPECT_TRUE(ReadFile(file.Get(), &byte, 1, &done, nullptr));
        EXPECT_FALSE(WriteFile(file.Get(), &byte, 1, &done, nullptr)) << "the image stays as it is";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    ASSERT_TRUE(TerminateProcess(process.Get(), 1));
    WaitForSingleObject(process.Get(), INFINITE);
}

TEST_F(ProcessCreate, TheCallerNeedsTheRightToRunTheImage)
{
    const char16_t* guarded = u"C:\\Tests\\guarded.exe";
    ASSERT_TRUE(rxtest::InstallProbe(guarded));
    for (const auto& c : rxtest::ExecuteCases(u"S-1-5-21-7-7-7-1501"))
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rxtest::SetFileDacl(guarded, c.dacl), static_cast<DWORD>(ERROR_SUCCESS));
        rxtest::StartedProcess started;
        {
            rxtest::ActAs user(c.user);
            ASSERT_TRUE(user.Ok());
            SetLastError(0);
            started = rxtest::StartProcess(std::u16string(guarded) + u" exit 7");
        }
        ASSERT_EQ(started.started, c.allowed) << started.error;
        if (!started)
        {
            EXPECT_EQ(started.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
            continue;
        }
        EXPECT_EQ(ExitCodeOf(started.process), 7u);
    }
}
