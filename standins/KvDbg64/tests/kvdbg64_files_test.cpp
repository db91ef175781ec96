// The trace library's files: names, UTF-8 lines, and four processes appending to one series
// of files at once while it rolls over.
#include "KvComn_DebugLog.h"

#include "programs.h"
#include "testlib.h"
#include "winsim/unique_handle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

std::u16string InstallLibrary()
{
    fs::copy_file(rxtest::BinDir() / "KvDbg64.dll", rxtest::MachineFile("Product", "KvDbg64.dll"),
                  fs::copy_options::overwrite_existing);
    return u"C:\\Product";
}

void SetValue(HKEY root, const std::u16string& path, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    winsim::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr), 0);
    ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size), 0);
}

void SetDword(const std::u16string& path, const char16_t* name, DWORD value)
{
    SetValue(HKEY_LOCAL_MACHINE, path, name, REG_DWORD, &value, sizeof value);
}

void SetText(const std::u16string& path, const char16_t* name, const std::u16string& text)
{
    SetValue(HKEY_LOCAL_MACHINE, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

// A debug-log configuration writing every failure line into C:\Logs\<folder>.
std::u16string Configure(const std::u16string& name, const std::u16string& folder, DWORD logProcess)
{
    const std::u16string key = u"Software\\KvDbgTest\\" + name;
    const std::u16string session = key + u"\\InteractiveSession";
    SetDword(session, u"Enable", 1);
    SetDword(session, u"LogProcess", logProcess);
    SetText(session, u"LogFolder", u"C:\\Logs\\" + folder);
    SetText(session, u"LogFile", u"trace");
    return key;
}

std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

fs::path HostFolder(const std::string& folder)
{
    return fs::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Logs" / folder;
}

TEST(KvDbg64Files, LinesGoToTheNamedFileAsUtf8)
{
    const std::u16string library = InstallLibrary();
    const std::u16string key = Configure(u"Named", u"Named", 1);
    ASSERT_TRUE(KvCommon::InitializeDebugLog(library, u"RXMdCt", KvCommon::Storage::Key(HKEY_LOCAL_MACHINE, key.c_str())));
    EXPECT_TRUE(KVTRACE(KvCommon::TraceLevel::Failure, u"*** caf\u00e9 [%d]", 1));
    EXPECT_TRUE(KvCommon::UninitializeDebugLog());

    const fs::path file = HostFolder("Named") / ("qzt_RXMdCt_trace_" + std::to_string(GetCurrentProcessId()) + ".log");
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("!!! <RXMdCt> *** caf\xc3\xa9 [1] - kvdbg64_files_test.cpp("), std::string::npos);
    EXPECT_EQ(lines[0].back(), '\r');
}

pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four writers at once, the ordinary contention of a machine's programs: no line is lost.
TEST(KvDbg64Files, FourProcessesShareOneSeriesOfFiles)
{
    InstallLibrary();
    const std::u16string key = Configure(u"Shared", u"Shared", 0);
    constexpr DWORD kLimit = 16 * 1024;
    SetDword(u"Software\\WinSim\\Standins\\KvDbg64.dll", u"MaxFileBytes", kLimit);
    constexpr int kCount = 400;
    const std::string writer = (rxtest::BinDir() / "KvDbgWriter").string();
    const std::string keyText(key.begin(), key.end());
    const std::vector<std::string> names = {"first", "second", "third", "fourth"};
    std::vector<pid_t> writers;
    for (const auto& name : names)
        writers.push_back(Spawn({writer, "C:\\Product", keyText, name, std::to_string(kCount)}));
    for (pid_t pid : writers)
        EXPECT_EQ(Wait(pid), 0);
    SetDword(u"Software\\WinSim\\Standins\\KvDbg64.dll", u"MaxFileBytes", 0);

    // The series: qzt_Writer_trace.log, then .1.log, .2.log, ... with no gap.
    std::vector<fs::path> series;
    for (unsigned index = 0;; ++index)
    {
        const std::string suffix = index ? "." + std::to_string(index) : "";
        const fs::path file = HostFolder("Shared") / ("qzt_Writer_trace" + suffix + ".log");
        if (!fs::exists(file))
            break;
        series.push_back(file);
    }
    ASSERT_GT(series.size(), 2u);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(HostFolder("Shared")), fs::directory_iterator())),
              series.size());

    const std::regex whole(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} [0-9a-f]{4,}:[0-9a-f]{4,} !!! <Writer> )"
                           R"((first|second|third|fourth) (\d+) \.{64} - KvDbgWriter\.cpp\(\d+\)\r)");
    std::map<std::string, int> next;
    for (size_t i = 0; i < series.size(); ++i)
    {
        const auto size = fs::file_size(series[i]);
        if (i + 1 < series.size())
        {
            EXPECT_GE(size, kLimit) << series[i];
        }
        EXPECT_LT(size, kLimit + 256) << series[i];
        for (const auto& line : Lines(series[i]))
        {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
            EXPECT_EQ(std::stoi(match[2]), next[match[1]]++) << line;
        }
    }
    for (const auto& name : names)
        EXPECT_EQ(next[name], kCount) << name << ": no line lost";
}
} // namespace
