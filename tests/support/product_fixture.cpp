#include "product_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rxtest
{
std::string Hex(std::optional<uint32_t> code)
{
    if (!code)
        return "none";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", *code);
    return text;
}

void ProductTest::SetUp()
{
    MachineTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Provision(m_prefix), 0) << "scripts/provision " << m_prefix;
}

std::optional<uint32_t> ProductTest::RunRXMdCt(const std::vector<std::string>& args, const RunAs& as)
{
    std::vector<std::string> command = {"run"};
    if (as.session)
        command.insert(command.end(), {"--session", std::to_string(*as.session)});
    if (as.user)
        command.insert(command.end(), {"--user", *as.user});
    command.push_back(std::string(kProductFolder) + "RXMdCt.exe");
    command.insert(command.end(), args.begin(), args.end());
    auto result = Winsim(command);
    const std::string marker = "exit code 0x";
    size_t at = result.output.rfind(marker);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "no exit code: " << result.output;
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(result.output.substr(at + marker.size(), 8), nullptr, 16));
}

int ProductTest::ProcessOf(const std::string& image)
{
    std::istringstream lines(Winsim({"ps"}).output);
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= image.size() && line.compare(line.size() - image.size(), image.size(), image) == 0)
            return std::atoi(line.c_str());
    return 0;
}

void ProductTest::SetDword(const std::string& key, const std::string& name, uint32_t value)
{
    auto r = Winsim({"reg", "add", key, "/v", name, "/t", "REG_DWORD", "/d", std::to_string(value), "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
}

void ProductTest::DeleteValue(const std::string& key, const std::string& name)
{
    auto r = Winsim({"reg", "delete", key, "/v", name, "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
}

void ProductTest::SetFault(const std::string& name, bool on)
{
    SetDword("HKLM\\Software\\WinSim\\Faults", name, on ? 1 : 0);
}

void ProductTest::EnableDebugLog()
{
    const std::string key = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\DebugLog\\InteractiveSession";
    SetDword(key, "Enable", 1);
    SetDword(key, "Level", 0xFFFFFFFF);
}

std::string ProductTest::DebugLog()
{
    std::ifstream in(m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "qzt_RXMdCt.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace rxtest
