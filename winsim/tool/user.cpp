// `winsim user add NAME [--admin] [--group NAME]...`: another account of the machine; inside
// the machine, for an administrator only.
#include "caller.h"
#include "command.h"

#include "core/text.h"
#include "files/default_folders.h"
#include "security/account_store.h"

#include <cstdio>

namespace
{
constexpr char kUsage[] = "user add NAME [--admin] [--group NAME]...";

int RunUser(const std::vector<std::string>& args)
{
    using namespace winsim;
    if (args.size() < 2 || tool::LowerAscii(args[0]) != "add")
        return tool::Fail(std::string("usage: winsim ") + kUsage);
    if (int refused = tool::RefuseOptionAsName(args[1], "user add", kUsage))
        return refused;
    // Accounts are the system's, written on an administrator's behalf only (`net user /add`).
    if (int denied = tool::NeedAdministrator("user add"))
        return denied;
    std::u16string name = text::FromUtf8(args[1]);
    bool admin = false;
    std::vector<std::u16string> groups;
    for (size_t i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--admin")
            admin = true;
        else if (args[i] == "--group" && i + 1 < args.size())
        {
            if (int refused = tool::RefuseOptionAsName(args[i + 1], "user add --group", kUsage))
                return refused;
            groups.push_back(text::FromUtf8(args[++i]));
        }
        else if (args[i] == "--group")
            return tool::Fail("user add: option '--group' needs a value");
        else
            return tool::Fail("user add: unexpected argument '" + args[i] + "'");
    }
    security::AddUser(name, admin, groups);
    files::CreateProfileFolder(name);
    std::printf("user %s added\n", args[1].c_str());
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("user", RunUser, kUsage);
