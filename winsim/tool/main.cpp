// `winsim`: the simulated machine's own command line.
#include "command.h"

#include "core/machine.h"
#include "core/start_list.h"
#include "core/store_check.h"
#include "core/text.h"

#include <winerror.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace winsim::tool
{
namespace
{
struct Command
{
    const char* name;
    uint32_t key;
    Handler handler;
    const char* usage;
};

constinit StartList<Command, 32> g_commands{"tool commands"};

const Command* FindCommand(const std::string& name)
{
    const uint32_t key = CommandKey(name);
    for (const Command& command : g_commands)
        if (command.key == key && name == command.name)
            return &command;
    return nullptr;
}

// The usage, the commands by name: on stdout when asked for, on stderr after a usage error.
int Usage(FILE* out = stderr)
{
    std::vector<const Command*> commands;
    for (const Command& command : g_commands)
        commands.push_back(&command);
    std::sort(commands.begin(), commands.end(),
              [](const Command* a, const Command* b) { return std::strcmp(a->name, b->name) < 0; });
    std::fprintf(out, "usage: winsim <command> [arguments]\n");
    for (const Command* command : commands)
        std::fprintf(out, "  winsim %s\n", command->usage);
    return 2;
}

// A command-line argument that is not valid UTF-8, refused rather than read with U+FFFD in it
// (two different byte strings would then name one key): "winsim: argument 3 ('Bad\xff') ...",
// its invalid bytes shown as \xNN. 0 when every argument is valid.
int RefuseInvalidArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        size_t bad = winsim::text::InvalidUtf8At(arg);
        if (bad == std::string_view::npos)
            continue;
        std::string shown(arg.substr(0, bad));
        for (size_t at = bad; at < arg.size();)
        {
            const size_t next = winsim::text::InvalidUtf8At(arg.substr(at));
            if (next != 0)
            {
                const size_t valid = next == std::string_view::npos ? arg.size() - at : next;
                shown += arg.substr(at, valid);
                at += valid;
                continue;
            }
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(arg[at++]));
            shown += hex;
        }
        return Fail("argument " + std::to_string(i) + " ('" + shown +
                    "') is not valid UTF-8; nothing was done");
    }
    return 0;
}

#ifdef WINSIM_SHARED_TOOL
// The commands that load libraries of the machine: each links the layer's shared library, so
// these run in the tool built on it (winsim/tool/CMakeLists.txt), which takes the process
// over before anything of the machine is touched here.
bool LoadsLibraries(const std::string& name)
{
    return name == "events";
}

int HandOver(char** argv)
{
    execv(WINSIM_SHARED_TOOL, argv);
    return Fail(std::string("cannot start ") + WINSIM_SHARED_TOOL + ": " + std::strerror(errno));
}
#endif
} // namespace

std::string LowerAscii(std::string word)
{
    for (auto& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return word;
}

std::string UpperAscii(std::string word)
{
    for (auto& c : word)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return word;
}

bool IsHelpSwitch(const std::string& arg)
{
    return arg == "/?" || arg == "-?" || arg == "--help" || arg == "-h";
}

bool Register(const char* name, uint32_t key, Handler handler, const char* usage)
{
    g_commands.Add(Command{name, key, handler, usage});
    return true;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "winsim: %s\n", message.c_str());
    return 1;
}

int RefuseOptionAsName(const std::string& word, const std::string& command, const char* usage)
{
    if (word.rfind("--", 0) != 0)
        return 0;
    std::fprintf(stderr, "winsim: %s: '%s' is an option, not a name\nusage: winsim %s\n", command.c_str(), word.c_str(),
                 usage);
    return kUsageStatus;
}

int ExitStatus(uint32_t code)
{
    if (code == 0)
        return 0;
    return (code & 0xFF) != 0 ? static_cast<int>(code & 0xFF) : kLostCodeStatus;
}
} // namespace winsim::tool

int main(int argc, char** argv)
{
    using namespace winsim::tool;
    if (argc < 2)
        return Usage();
    if (int refused = RefuseInvalidArgument(argc, argv))
        return refused;
    // Command names are taken in any case, as Windows takes its tools' names and verbs.
    const std::string name = LowerAscii(argv[1]);
#ifdef WINSIM_SHARED_TOOL
    if (LoadsLibraries(name))
        return HandOver(argv);
#endif
    if (name == "help" || IsHelpSwitch(name))
    {
        Usage(stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // "/?" after a command or after its operation (`reg query /?`, `user add --help`) asks for
    // help, on stdout: reg and sc answer it for each operation, init has its own --help, and any
    // other command gives its usage line. What follows run's program is the program's.
    const bool help = !args.empty() && args.size() <= 2 && IsHelpSwitch(args.back()) &&
                      (args.size() == 1 || name != "run");
    if (help && name == "init")
        args = {"--help"};
    const Command* command = FindCommand(name);
    if (!command)
    {
        std::fprintf(stderr, "winsim: unknown command '%s'\n", name.c_str());
        return Usage();
    }
    if (help && name != "init" && name != "reg" && name != "sc")
    {
        std::printf("usage: winsim %s\n", command->usage);
        return 0;
    }
    // Every command but init works on a machine, the server too (the machine's own processes
    // start it; started on a mistyped folder it would make an empty machine there). Without
    // one, say so rather than make an empty one.
    if (!help && name != "init" && !winsim::machine::HoldsMachine())
        return Fail(winsim::machine::PrefixPath().string() + " holds no machine; make one with 'winsim init'");
    // A damaged database is said here, once, before a command meets it as its calls' errors or
    // an init writes into it; the server keeps no part of the machine's database.
    if (name != "server" && !help && winsim::machine::HoldsMachine())
    {
        try
        {
            if (auto damage = winsim::machine::MachineStoreDamage())
                return Fail(winsim::machine::MachineStoreDamageMessage(*damage));
        }
        catch (const winsim::machine::DbError& e)
        {
            return Fail("machine database: " + e.message);
        }
    }
    try
    {
        return command->handler(args);
    }
    catch (const winsim::machine::DbError& e)
    {
        if (winsim::machine::WindowsError(e, 0) == ERROR_DISK_FULL)
            return Fail("machine database: there is not enough space on the disk (" + e.message + ")");
        return Fail("machine database: " + e.message);
    }
    catch (const std::exception& e)
    {
        return Fail(e.what());
    }
}
