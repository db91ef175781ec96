#include "machine_fixture.h"

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, InitTakesAnOperatingSystemProfile)
{
    auto r = Winsim({"init", "--os", "XP"});
    EXPECT_EQ(r.status, 0) << r.output;

    r = Winsim({"init", "--os", "win95"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("unknown --os 'win95'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("win10"), std::string::npos) << "the message lists the profiles: " << r.output;
}
} // namespace
