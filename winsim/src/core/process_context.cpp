#include "core/process_context.h"

#include "core/text.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace winsim::process
{
namespace
{
std::u16string Env16(const char* name)
{
    const char* v = std::getenv(name);
    return v ? text::FromUtf8(v) : std::u16string();
}

unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    return std::strtoul(v, nullptr, 0);
}
} // namespace

Context& Current()
{
    static Context context = [] {
        Context c;
        c.pid = EnvNumber("WINSIM_PID", static_cast<unsigned long>(getpid()));
        c.parentPid = EnvNumber("WINSIM_PPID", 0);
        c.sessionId = EnvNumber("WINSIM_SESSION", 1);
        c.userName = Env16("WINSIM_USER");
        c.imagePath = Env16("WINSIM_IMAGE");
        c.commandLine = Env16("WINSIM_CMDLINE");
        c.currentDirectory = Env16("WINSIM_CWD");
        if (c.currentDirectory.empty())
            c.currentDirectory = u"C:\\";
        return c;
    }();
    return context;
}
} // namespace winsim::process
