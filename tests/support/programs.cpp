#include "programs.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace rxtest
{
namespace
{
// The text in single quotes for the shell.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int StatusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// scripts/provision on the machine in `prefix` with the arguments (quoted already) after it,
// its output thrown away; the script's exit status.
int RunProvision(const std::filesystem::path& prefix, const std::string& arguments)
{
    const std::string command = "RX_BIN_DIR=" + Quote(BinDir().string()) + " " +
                                Quote((SourceDir() / "scripts" / "provision").string()) + " " +
                                Quote(prefix.string()) + arguments + " >/dev/null";
    return StatusOf(std::system(command.c_str()));
}
} // namespace

std::filesystem::path BinDir()
{
    const char* dir = std::getenv("RX_BIN_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(RX_BUILD_BIN_DIR);
}

std::filesystem::path SourceDir()
{
    return RX_SOURCE_DIR;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& prefix,
              const std::vector<std::string>& variables)
{
    std::string command = variables.empty() ? "" : "env ";
    for (const auto& variable : variables)
        command += Quote(variable) + " ";
    command += "WINSIM_PREFIX=" + Quote(prefix.string()) + " " + Quote((BinDir() / program).string());
    for (const auto& a : args)
        command += " " + Quote(a);
    command += " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    result.status = StatusOf(pclose(pipe));
    return result;
}

int Provision(const std::filesystem::path& prefix)
{
    return RunProvision(prefix, "");
}

int ProvisionOnly(const std::vector<std::string>& names, const std::filesystem::path& prefix)
{
    std::string only = " --only";
    for (const auto& name : names)
        only += " " + Quote(name);
    return RunProvision(prefix, only);
}

bool CopyProgram(const std::string& program, const std::filesystem::path& pathOnDriveC,
                 const std::filesystem::path& prefix)
{
    const auto target = prefix / "drive_c" / pathOnDriveC;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(BinDir() / program, target, std::filesystem::copy_options::overwrite_existing,
                                      ec);
}
} // namespace rxtest
