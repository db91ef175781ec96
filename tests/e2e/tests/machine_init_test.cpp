#include "../machine_fixture.h"

namespace
{
using e2e::MachineTest;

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
} // namespace
