#include "core/process_context.h"

#include "core/command_line.h"
#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

// The program's own file: its Windows form inside the machine, else the host path.
std::u16string OwnImage()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    // The host gives the file's path with every link resolved: only the machine folder's
    // needs resolving to compare the two.
    auto folder = std::filesystem::weakly_canonical(machine::Prefix(), ec);
    auto relative = exe.lexically_relative(folder);
    if (!ec && !relative.empty() && relative.begin()->string().rfind("drive_", 0) == 0)
        return paths::ToWindows(exe);
    return text::FromUtf8(exe.string());
}

// The program's arguments as one Windows command line.
std::u16string OwnCommandLine()
{
    // Read with read(2): a file stream's first locale costs a process more than the file does.
    std::string all;
    if (UniqueFd fd(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC)); fd)
    {
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd.Get(), chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR);)
            all.append(chunk, n > 0 ? static_cast<size_t>(n) : 0);
    }
    std::vector<std::u16string> args;
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(text::FromUtf8(all.substr(start, end - start)));
        start = end + 1;
    }
    return JoinCommandLine(args);
}
} // namespace

// Never destroyed: a program's static destructors may still ask who it is, and its end has
// nothing of this to run.
Context& Current()
{
    static Context& context = *new Context([] {
        Context c;
        c.pid = static_cast<unsigned long>(getpid());
        unsigned long intended = EnvNumber("WINSIM_PID", 0);
        c.sessionId = EnvNumber("WINSIM_SESSION", 1);
        c.userName = Env16("WINSIM_USER");
        if (const char* token = std::getenv("WINSIM_TOKEN"))
            c.token = token;
        c.startedInMachine = intended == c.pid;
        if (c.startedInMachine)
        {
            c.parentPid = EnvNumber("WINSIM_PPID", 0);
            c.imagePath = Env16("WINSIM_IMAGE");
            c.commandLine = Env16("WINSIM_CMDLINE");
            c.currentDirectory = Env16("WINSIM_CWD");
            c.showWindow = EnvNumber("WINSIM_SHOW", 10);
        }
        else
        {
            c.parentPid = intended;
        }
        if (c.imagePath.empty())
            c.imagePath = OwnImage();
        if (c.commandLine.empty())
            c.commandLine = OwnCommandLine();
        if (c.currentDirectory.empty())
            c.currentDirectory = u"C:\\";
        return c;
    }());
    return context;
}
} // namespace winsim::process
