// `winsim reg query|add|delete|import|export ...`: the machine's registry in the syntax and
// output of Windows reg.exe.
#include "command.h"
#include "reg_command.h"

#include "core/text.h"

#include <cstdio>
#include <unistd.h>

namespace winsim::tool::reg
{
namespace
{
const std::map<std::string, std::string>& Usages()
{
    static const std::map<std::string, std::string> usages = {
        {"QUERY", "winsim reg query KEY [/v NAME | /ve] [/s]"},
        {"ADD", "winsim reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]"},
        {"DELETE", "winsim reg delete KEY [/v NAME | /ve | /va] [/f]"},
        {"IMPORT", "winsim reg import FILE.reg"},
        {"EXPORT", "winsim reg export KEY FILE.reg [/y]"},
    };
    return usages;
}

int RunReg(const std::vector<std::string>& args)
{
    if (args.empty())
        return Syntax("");
    if (args.size() == 1 && IsHelpSwitch(args[0]))
        return Help("");
    std::string operation = UpperAscii(args[0]);
    if (args.size() == 2 && IsHelpSwitch(args[1]))
        return Help(operation);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (operation == "QUERY")
        return Query(rest);
    if (operation == "ADD")
        return Add(rest);
    if (operation == "DELETE")
        return Delete(rest);
    if (operation == "IMPORT")
        return Import(rest);
    if (operation == "EXPORT")
        return Export(rest);
    return Syntax("", "unknown operation '" + args[0] + "'");
}
} // namespace

bool Switches::Parse(const std::vector<std::string>& args, size_t first,
                     const std::vector<std::string>& withValue, const std::vector<std::string>& flags,
                     std::string& error)
{
    for (size_t i = first; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
        {
            error = "unexpected argument '" + a + "'";
            return false;
        }
        std::string name = UpperAscii(a.substr(1));
        // The machine has one registry view, so reg.exe's choice of view changes nothing.
        if (name == "REG:32" || name == "REG:64")
            continue;
        if (m_values.count(name))
        {
            error = "'" + a + "' given twice";
            return false;
        }
        bool known = false;
        for (const auto& w : withValue)
        {
            if (name == UpperAscii(w))
            {
                if (i + 1 >= args.size())
                {
                    error = "'" + a + "' needs a value";
                    return false;
                }
                m_values[name] = args[++i];
                known = true;
            }
        }
        for (const auto& f : flags)
        {
            if (name == UpperAscii(f))
            {
                m_values[name] = std::string();
                known = true;
            }
        }
        if (!known)
        {
            error = "unknown switch '" + a + "'";
            return false;
        }
    }
    return true;
}

std::optional<std::string> Switches::Value(const std::string& name) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

int Error(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

namespace
{
// The usage lines of one operation, or of every one for an operation reg does not know.
std::string UsageLines(const std::string& operation)
{
    auto it = Usages().find(operation);
    if (it != Usages().end())
        return "usage: " + it->second;
    std::string lines;
    for (const auto& [name, usage] : Usages())
        lines += (lines.empty() ? "usage: " : "\nusage: ") + usage;
    return lines;
}
} // namespace

int Syntax(const std::string& operation, const std::string& detail)
{
    std::string message = "ERROR: Invalid syntax.";
    if (!detail.empty())
        message += " (" + detail + ")";
    return Error(message + "\n" + UsageLines(operation));
}

int Help(const std::string& operation)
{
    std::printf("%s\n", UsageLines(operation).c_str());
    return 0;
}

int Done()
{
    std::printf("The operation completed successfully.\n");
    return 0;
}

bool Confirm(const std::string& question)
{
    if (!isatty(STDIN_FILENO))
    {
        std::fprintf(stderr, "%s (Yes/No)? No: no terminal to ask; add the switch that confirms it.\n",
                     question.c_str());
        return false;
    }
    std::printf("%s (Yes/No)? ", question.c_str());
    std::fflush(stdout);
    // The answer's first character decides; the rest of its line is read and dropped. (Read
    // through stdio: the streams' static set-up would cost every command of the tool.)
    int first = std::getchar();
    for (int c = first; c != '\n' && c != EOF;)
        c = std::getchar();
    return first == 'y' || first == 'Y';
}
} // namespace winsim::tool::reg

WINSIM_TOOL_COMMAND("reg", winsim::tool::reg::RunReg, "reg query|add|delete|import|export ...");
