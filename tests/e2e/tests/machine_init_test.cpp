#include "machine_fixture.h"
#include "table_rows.h"

#include <cstdio>

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, InitCreatesTheMachineFolder)
{
    auto r = Winsim({"init"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(m_prefix / "drive_c"));
    EXPECT_TRUE(std::filesystem::exists(m_prefix / "machine.db"));
}

TEST_F(MachineTest, UnknownCommandsAndOptionsAreRefused)
{
    EXPECT_NE(Winsim({"no-such-command"}).status, 0);
    auto r = Winsim({"init", "--no-such-option"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("unknown option"), std::string::npos) << r.output;
}

// Asked for, the usage goes to stdout (`winsim help | less`) and the command ends with 0.
TEST_F(MachineTest, HelpIsWrittenToStandardOutput)
{
    struct Case
    {
        const char* args;
        std::vector<std::string> says;
    } cases[] = {
        {"help", {"usage: winsim", "winsim reg query"}},
        {"--help", {"usage: winsim", "winsim sc query"}},
        {"init --help", {"--os VALUE", "win10", "win7", "xp", "--user VALUE", "--no-admin"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        const std::string command = "'" + (BinDir() / "winsim").string() + "' " + c.args + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << c.args;
        for (const auto& text : c.says)
            EXPECT_NE(out.find(text), std::string::npos) << c.args << ": " << out;
    }
}
} // namespace
