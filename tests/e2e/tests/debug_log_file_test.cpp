// The product's debug log in its file on a provisioned machine: a reader of the file that keeps
// the writers' lock, and a file system that fills up under the writer.
#include "background_tool.h"
#include "product_fixture.h"
#include "small_file_system.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kSession = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\DebugLog\\InteractiveSession";

class DebugLogFile : public rxtest::ProductTest
{
protected:
    // The log on as the machines of the field have it, into C:\logs\qzt_RXMdCt.log.
    void EnableLog()
    {
        SetDword(kSession, "Enable", 1);
        SetDword(kSession, "Level", 0x11111);
        auto r = Winsim({"reg", "add", kSession, "/v", "LogFolder", "/t", "REG_SZ", "/d", "C:\\logs", "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string Log() const
    {
        std::ifstream in(m_prefix / "drive_c" / "logs" / "qzt_RXMdCt.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(DebugLogFile, AReaderKeepingTheWritersLockHoldsNoProgramUp)
{
    EnableLog();
    ASSERT_EQ(rxtest::Hex(RunRXMdCt({"/Service"})), rxtest::Hex(0));
    ASSERT_EQ(Winsim({"user", "add", "Reader"}).status, 0);
    CopyProgram("e2e_lock_byte", "Tests/lock_byte.exe");
    {
        // A standard user who may read the log keeps the byte the writers take turns on.
        rxtest::BackgroundTool reader(BinDir(), m_prefix,
                                      {"run", "--user", "Reader", "C:\\Tests\\lock_byte.exe",
                                       "C:\\logs\\qzt_RXMdCt.log", "3FFFFFFF00000000", "30"});
        ASSERT_EQ(reader.Line(), "locked");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(rxtest::Hex(RunRXMdCt({"/Service"})), rxtest::Hex(0));
        // A tenth of a second as a rule; the bound leaves room for a loaded host, and is far
        // below the reader's half minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    // The lines of the run held up are lost; those of the next run are written again.
    ASSERT_EQ(rxtest::Hex(RunRXMdCt({"/Service"})), rxtest::Hex(0));
    EXPECT_EQ(Count(Log(), "[Enter] CRXMdCtApp::InitInstance()"), 2u) << Log();
}

TEST_F(DebugLogFile, AFullDiskLeavesWholeLinesOnly)
{
    const fs::path logs = m_prefix / "drive_c" / "logs";
    rxtest::SmallFileSystem disk(logs, "16k");
    if (!disk.Mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (the test needs root): " << std::strerror(errno);
    // Half of it taken by another file, which goes once the log has filled the rest.
    std::ofstream(logs / "filler", std::ios::binary) << std::string(8192, 'x');
    EnableLog();
    uintmax_t size = 0;
    for (int run = 0; run < 40; ++run)
    {
        ASSERT_EQ(rxtest::Hex(RunRXMdCt({"/Service"})), rxtest::Hex(0)) << "a full log holds no program up";
        const uintmax_t now = fs::file_size(logs / "qzt_RXMdCt.log");
        if (run > 0 && now == size)
            break;
        size = now;
    }
    ASSERT_GT(size, 4096u) << "the log filled the disk";
    fs::remove(logs / "filler");
    ASSERT_EQ(rxtest::Hex(RunRXMdCt({"/Service"})), rxtest::Hex(0));

    const std::string log = Log();
    ASSERT_GT(log.size(), size) << "the log goes on once there is room";
    const std::regex whole(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} [0-9a-f]{4,}:[0-9a-f]{4,} (\.w\.|@@@|!!!|\+\+\+|###) )"
                           R"(<RXMdCt> [^\r\n]* - [\w.]+\(\d+\)\r)");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}
} // namespace
