// The README's commands that run the machine's tool as SYSTEM put its copy where only the
// system and the administrators may change it: a standard user cannot put a program of his own
// in its place by any road, so the next run as SYSTEM runs the tool, not his program.
#include "machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <regex>
#include <sstream>

namespace
{
std::string Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SystemToolCopy : public rxtest::MachineTest
{
protected:
    // The README's block of commands that runs the tool as SYSTEM, as it stands there.
    static std::string ReadmeCommands()
    {
        std::istringstream readme(Bytes(rxtest::SourceDir() / "README.md"));
        std::string block, found;
        for (std::string line; std::getline(readme, line);)
        {
            if (line.rfind("    ", 0) == 0)
            {
                block += line.substr(4) + "\n";
                continue;
            }
            if (block.find("run --user SYSTEM") != std::string::npos)
                found = block;
            block.clear();
        }
        return found;
    }
    // Runs the commands as a person does in the checkout, on this test's machine.
    rxtest::RunResult RunCommands(const std::string& commands)
    {
        const auto checkout = m_prefix / "checkout";
        std::filesystem::create_directories(checkout / "build");
        std::filesystem::create_directory_symlink(BinDir(), checkout / "build" / "bin");
        const auto script = checkout / "commands.sh";
        std::ofstream(script) << "set -euo pipefail\ncd '" << checkout.string() << "'\n" << commands;
        rxtest::RunResult result;
        FILE* pipe = popen(("WINSIM_PREFIX='" + m_prefix.string() + "' bash '" + script.string() + "' 2>&1").c_str(), "r");
        char buffer[4096];
        for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.output.append(buffer, n);
        result.status = pipe ? pclose(pipe) : -1;
        return result;
    }
};

TEST_F(SystemToolCopy, AStandardUserCannotReplaceTheCopyTheReadmeMakes)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    const std::string commands = ReadmeCommands();
    std::smatch copy;
    ASSERT_TRUE(std::regex_search(commands, copy, std::regex("run --user SYSTEM '([^']+)'"))) << commands;
    EXPECT_EQ(copy[1].str(), kToolAsSystem) << "the tests run the tool as SYSTEM from the README's place";
    auto r = RunCommands(commands);
    ASSERT_EQ(r.status, 0) << commands << r.output;
    EXPECT_NE(r.output.find("exit code 0x00000000"), std::string::npos) << r.output;

    std::string place = copy[1].str().substr(3);
    std::replace(place.begin(), place.end(), '\\', '/');
    const auto host = m_prefix / "drive_c" / place;
    const std::string tool = Bytes(BinDir() / "winsim");
    ASSERT_TRUE(Bytes(host) == tool) << "the copy is the tool";
    CopyProgram("e2e_replace_file", "Tests/replace.exe");
    for (const char* road : {"write", "create", "delete", "dacl"})
    {
        SCOPED_TRACE(road);
        r = Winsim({"run", "--user", "bob", "C:\\Tests\\replace.exe", road, copy[1].str()});
        EXPECT_NE(r.output.find("exit code 0x00000005"), std::string::npos) << r.output;
        EXPECT_TRUE(Bytes(host) == tool) << "the copy was replaced";
    }
    EXPECT_NE(WinsimAsSystem({"reg", "query", "HKLM\\Software\\WinSim\\Users"}).output.find("exit code 0x00000000"),
              std::string::npos);
}
} // namespace
