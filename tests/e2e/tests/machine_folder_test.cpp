// The tool on a folder that is not a working machine.
#include "../machine_fixture.h"

namespace
{
using e2e::MachineTest;

TEST_F(MachineTest, AFolderWithoutAMachineIsSaidAndLeftAsItIs)
{
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"reg", "query", "HKLM\\Software"}, {"sc", "query", "Any"}, {"ps"}})
    {
        auto r = Winsim(command);
        EXPECT_NE(r.status, 0) << command[0];
        EXPECT_NE(r.output.find("holds no machine; make one with 'winsim init'"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "machine.db")) << "no empty machine made in silence";
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto r = Winsim({"reg", "query", "HKLM\\Software"});
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
