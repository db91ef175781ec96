// The product's debug log in its file on a provisioned machine: a reader of the file that keeps
// the writers' lock.
#include "background_tool.h"
#include "product_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace
{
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
} // namespace
