// `winsim init [options]`: creates a machine (or completes an existing one). An init that
// fails on a folder without a machine leaves none behind.
#include "caller.h"
#include "command.h"

#include "core/machine.h"
#include "core/machine_init.h"
#include "core/store_check.h"
#include "security/token.h"
#include "sysinfo/version_profile.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace
{
constexpr char kUsage[] = "init [--option VALUE]...";

// Removes what a failed init made of a machine: its database and, when the init made it, its
// drive.
void RemoveHalfMadeMachine(const std::filesystem::path& prefix, bool hadDrive)
{
    std::error_code ec;
    for (const char* file :
         {"machine.db", "machine.db-wal", "machine.db-shm", "machine.db-journal", winsim::machine::kSoundStamp})
        std::filesystem::remove(prefix / file, ec);
    if (!hadDrive)
        std::filesystem::remove_all(prefix / "drive_c", ec);
}

// `winsim init --help`: every option the steps accept, on stdout.
int Help(const std::map<std::string, bool>& accepted)
{
    std::string names;
    for (const auto& profile : winsim::sysinfo::Profiles())
        names += (names.empty() ? "" : ", ") + profile.name;
    const std::map<std::string, std::string> meaning = {
        {"os", "the Windows version, one of: " + names + " (default " +
                   winsim::sysinfo::Profiles().front().name + ")"},
        {"user", "the first user's name (default User)"},
        {"admin", "the first user is an administrator (the default)"},
        {"no-admin", "the first user is not an administrator"},
    };
    std::printf("usage: winsim init [--option VALUE]...\n");
    for (const auto& [name, takesValue] : accepted)
    {
        auto it = meaning.find(name);
        const std::string option = "--" + name + (takesValue ? " VALUE" : "");
        std::printf("  %-16s%s\n", option.c_str(), it != meaning.end() ? it->second.c_str() : "");
    }
    return 0;
}

int RunInit(const std::vector<std::string>& args)
{
    using namespace winsim;
    auto accepted = init::AcceptedOptions();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
        return Help(accepted);
    init::Options options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0)
            return tool::Fail("init: unexpected argument '" + a + "'");
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos)
        {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto it = accepted.find(name);
        if (it == accepted.end())
            return tool::Fail("init: unknown option '--" + name + "'");
        if (it->second && !inlineValue)
        {
            if (i + 1 >= args.size())
                return tool::Fail("init: option '--" + name + "' needs a value");
            value = args[++i];
        }
        // Every value init takes is a name (of a user, of a version).
        if (int refused = it->second ? tool::RefuseOptionAsName(value, "init --" + name, kUsage) : 0)
            return refused;
        else if (!it->second && inlineValue)
        {
            return tool::Fail("init: option '--" + name + "' takes no value");
        }
        options.Set(name, value);
    }
    // It writes the accounts and the machine's own settings as the system: inside the
    // machine, on an administrator's behalf only. (A bad command line is said first, before
    // anything of the machine is touched.)
    if (int denied = tool::NeedAdministrator("init"))
        return denied;
    const auto prefix = machine::PrefixPath();
    const bool hadMachine = machine::HoldsMachine();
    std::error_code ec;
    const bool hadDrive = std::filesystem::exists(prefix / "drive_c", ec);
    try
    {
        // The machine is made by its system, as setup makes a Windows machine: what the steps
        // create is owned as the system's, and no user exists before the accounts step.
        security::SystemScope system;
        init::RunAll(options);
    }
    catch (...)
    {
        if (!hadMachine)
            RemoveHalfMadeMachine(prefix, hadDrive);
        throw;
    }
    std::printf("machine ready at %s\n", machine::Prefix().c_str());
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("init", RunInit, kUsage);
