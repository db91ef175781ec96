// `winsim init [options]`: creates a machine (or completes an existing one).
#include "command.h"

#include "core/machine.h"
#include "core/machine_init.h"

#include <cstdio>

namespace
{
int RunInit(const std::vector<std::string>& args)
{
    using namespace winsim;
    auto accepted = init::AcceptedOptions();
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
        else if (!it->second && inlineValue)
        {
            return tool::Fail("init: option '--" + name + "' takes no value");
        }
        options.Set(name, value);
    }
    init::RunAll(options);
    std::printf("machine ready at %s\n", machine::Prefix().c_str());
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("init", RunInit, "init [--option VALUE]...");
