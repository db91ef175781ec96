#include "machine_fixture.h"

#include <cstdio>

namespace rxtest
{
void MachineTest::SetUp()
{
    m_machine.emplace("rx-e2e", false);
    ASSERT_TRUE(m_machine->Ok());
    m_prefix = m_machine->Folder();
}

void MachineTest::TearDown()
{
    if (m_machine && HasFailure())
    {
        m_machine->Keep();
        std::fprintf(stderr, "machine kept for inspection: %s\n", m_prefix.c_str());
    }
    m_machine.reset();
}

RunResult MachineTest::WinsimAsSystem(const std::vector<std::string>& args)
{
    if (!std::filesystem::exists(m_prefix / "drive_c" / "Windows" / "System32" / "winsim.exe"))
        CopyProgram("winsim", "Windows/System32/winsim.exe");
    std::vector<std::string> run = {"run", "--user", "SYSTEM", kToolAsSystem};
    run.insert(run.end(), args.begin(), args.end());
    return Winsim(run);
}

void MachineTest::CopyProgram(const std::string& program, const std::string& pathOnDriveC)
{
    ASSERT_TRUE(rxtest::CopyProgram(program, pathOnDriveC, m_prefix)) << program;
}
} // namespace rxtest
