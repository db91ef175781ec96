// The subcommands of the `winsim` tool. Each lives in a file of its own and registers itself:
//
//     WINSIM_TOOL_COMMAND("reg", RunReg, "reg query|add|delete|import|export ...");
//
// A handler gets the arguments after the subcommand's name and returns the tool's exit
// status; it writes errors to stderr as one clear line each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace winsim::tool
{
using Handler = int (*)(const std::vector<std::string>& args);

// A command's name as the tool looks it up (FNV-1a): computed at the build for each command, so
// that finding the one asked for reads no other command's name.
constexpr uint32_t CommandKey(std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool Register(const char* name, uint32_t key, Handler handler, const char* usage);

// The word in ASCII lower or upper case: the tool takes its command and sub-command words, its
// switches and its option names in any case, as the Windows tools take theirs.
std::string LowerAscii(std::string word);
std::string UpperAscii(std::string word);

// "/?" as the Windows tools take it, "-?", and the Unix forms "--help" and "-h".
bool IsHelpSwitch(const std::string& arg);

// Prints "winsim: <message>" to stderr and returns 1, for `return Fail("...")`.
int Fail(const std::string& message);

// The status of a command line the tool cannot take as it stands.
constexpr int kUsageStatus = 2;
// A word that begins with "--" where a name is expected (`user add --admin`): an option
// misplaced or misspelt, not a name, so it is refused rather than made into an account or an
// object of that name: "winsim: <command>: '<word>' is an option, not a name" and the usage
// line, on stderr; kUsageStatus. 0 for a word that can be a name.
int RefuseOptionAsName(const std::string& word, const std::string& command, const char* usage);

// The exit status that stands for a Windows code (an exit code, a Win32 error): 0 only for 0,
// else the code's low byte, or kLostCodeStatus when that byte is 0, so that no failure reads
// as success to the shell.
constexpr int kLostCodeStatus = 255;
int ExitStatus(uint32_t code);
} // namespace winsim::tool

#define WINSIM_TOOL_COMMAND(name, handler, usage)                                                  \
    static const bool WINSIM_TOOL_CONCAT(winsim_command_, __LINE__) =                              \
        ::winsim::tool::Register(                                                               \
            name, std::integral_constant<uint32_t, ::winsim::tool::CommandKey(name)>::value, handler, usage)
#define WINSIM_TOOL_CONCAT_INNER(a, b) a##b
#define WINSIM_TOOL_CONCAT(a, b) WINSIM_TOOL_CONCAT_INNER(a, b)
