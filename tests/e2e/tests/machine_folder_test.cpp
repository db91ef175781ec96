// The tool on a folder that is not a working machine: one that holds none, and one that
// cannot be written.
#include "../machine_fixture.h"

#include <algorithm>
#include <sys/mount.h>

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

TEST_F(MachineTest, AMachineFolderThatCannotBeWrittenGivesOneClearError)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    // A read-only mount over the machine: even root cannot write it.
    if (mount(m_prefix.c_str(), m_prefix.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, m_prefix.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "cannot mount the machine folder read-only here";
    auto r = Winsim({"ps"});
    umount(m_prefix.c_str());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cannot be written: Read-only file system"), std::string::npos) << r.output;
    EXPECT_LE(std::count(r.output.begin(), r.output.end(), '\n'), 3) << "no retries: " << r.output;
}
} // namespace
