// The machine's process list holds every process, however long their command lines: the
// snapshot comes in as many replies as it takes, from the host and from inside the machine.
#include "machine_fixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

class ProcessList : public rxtest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(Winsim({"init"}).status, 0);
        ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
        CopyProgram("kernel_probe", "Tests/probe.exe");
        CopyProgram("winsim", "Tests/winsim.exe");
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
};

// Six of bob's programs with command lines of 32,000 characters are more than one message
// holds: `winsim ps` lists them all and the server goes on.
TEST_F(ProcessList, EveryProcessIsListedHoweverLongTheCommandLines)
{
    const std::string tool = (BinDir() / "winsim").string();
    for (int i = 0; i < 6; ++i)
    {
        auto started = Run("/bin/sh", {"-c", "\"$0\" run --user bob 'C:\\Tests\\probe.exe' sleep 60000 \"$1\" "
                                              ">/dev/null 2>&1 &",
                                       tool, std::string(32000, static_cast<char>('a' + i))});
        ASSERT_EQ(started.status, 0) << started.output;
    }
    rxtest::RunResult ps;
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;)
    {
        ps = Winsim({"ps"});
        if (ps.status != 0 || Count(ps.output, "\\probe.exe") == 6)
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(ps.status, 0) << ps.output.substr(0, 400);
    EXPECT_EQ(Count(ps.output, "\\probe.exe"), 6u) << ps.output.substr(0, 400);
    EXPECT_EQ(ps.output.find("has gone"), std::string::npos);

    auto inside = Winsim({"run", "--user", "bob", "C:\\Tests\\winsim.exe", "ps"});
    EXPECT_NE(inside.output.find("exit code 0x00000000"), std::string::npos) << inside.output.substr(0, 400);
    EXPECT_EQ(Count(inside.output, "\\probe.exe"), 6u);
    EXPECT_EQ(inside.output.find("has gone"), std::string::npos);
}
} // namespace
