// The main of every unit-test program: each test process gets a machine of its own in a
// temporary folder, whatever WINSIM_PREFIX named (a person's own machine is never a test's),
// with the accounts `winsim init` makes (the first user "User", an administrator), removed with
// whatever still runs on it when the process ends; each test starts with the process's
// privileges as the first test found them, and leaves the machine's clock as it found it.
#include "machine_clock.h"
#include "temporary_machine.h"
#include "token_privileges.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    rxtest::TemporaryMachine machine("winsim-test", true);
    if (!machine.Ok())
        return 2;
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new rxtest::ProcessPrivilegesPerTest);
    listeners.Append(new rxtest::MachineClockPerTest);
    return RUN_ALL_TESTS();
}
