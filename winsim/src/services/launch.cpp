// The host side of starting a service process. The starting thread forks a short-lived
// child that forks the monitor and ends at once (so that the monitor belongs to no program of
// the machine); the monitor starts its own session, forks the service process, tells the
// starter its pid through a pipe, waits for it and writes its exit code. Between fork and
// exec only async-signal-safe calls are made: everything is prepared before the fork.
#include "services/launch.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/process_watch.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace winsim::services
{
namespace
{
constexpr const char* kIdentityVariables[] = {"WINSIM_PID=",     "WINSIM_PPID=",   "WINSIM_SESSION=",
                                              "WINSIM_USER=",    "WINSIM_IMAGE=",  "WINSIM_CMDLINE=",
                                              "WINSIM_CWD=",     "WINSIM_TOKEN=",  "WINSIM_SERVICE="};
constexpr size_t kDigits = 24; // room for a pid and its terminator

std::filesystem::path ServicesFolder()
{
    auto folder = machine::Prefix() / "services";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Writes the decimal digits of n and a NUL at `out`; async-signal-safe.
void PutDigits(char* out, unsigned long n)
{
    char reversed[kDigits];
    size_t length = 0;
    do
    {
        reversed[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (size_t i = 0; i < length; ++i)
        out[i] = reversed[length - 1 - i];
    out[length] = '\0';
}

// The arguments after the program, split by the Windows rules: blanks separate, double
// quotes group, 2n backslashes before a quote give n, 2n+1 give n and a literal quote.
std::vector<std::string> SplitArguments(std::u16string_view line)
{
    std::vector<std::string> out;
    std::u16string current;
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        char16_t c = line[i];
        if (c == u'\\')
        {
            size_t n = 0;
            while (i < line.size() && line[i] == u'\\')
                ++n, ++i;
            if (i < line.size() && line[i] == u'"')
            {
                current.append(n / 2, u'\\');
                if (n % 2)
                    current += u'"';
                else
                    quoted = !quoted;
            }
            else
            {
                current.append(n, u'\\');
                --i;
            }
            any = true;
        }
        else if (c == u'"')
            quoted = !quoted, any = true;
        else if ((c == u' ' || c == u'\t') && !quoted)
        {
            if (any)
                out.push_back(text::ToUtf8(current));
            current.clear();
            any = false;
        }
        else
            current += c, any = true;
    }
    if (any)
        out.push_back(text::ToUtf8(current));
    return out;
}

bool IsFile(std::u16string_view windowsPath)
{
    paths::Mapped mapped;
    DWORD error = 0;
    return paths::Map(windowsPath, mapped, error) && mapped.missing == 0 &&
           std::filesystem::is_regular_file(mapped.host);
}

// Everything the forked processes need, made before the fork.
struct Plan
{
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string exitPrefix; // "<folder>/", the monitor appends "<pid>.exit"
    std::string logPath;

    std::vector<char*> argv, envp;
    size_t pidEntry = 0;
    std::vector<char> exitPath, exitTemp;

    void Seal()
    {
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        exitPath.assign(exitPrefix.size() + kDigits + 8, '\0');
        exitTemp.assign(exitPrefix.size() + kDigits + 8, '\0');
    }
};

// The host folder of the layer's own library, which a program of the machine links with:
// it goes first on the child's LD_LIBRARY_PATH, as programs are installed away from it.
std::string LayerFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LaunchServiceProcess), &info) || !info.dli_fname)
        return {};
    return std::filesystem::absolute(info.dli_fname).parent_path().string();
}

bool IsIdentityVariable(const char* entry)
{
    for (const char* prefix : kIdentityVariables)
        if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

std::string Assignment(const char* name, std::u16string_view value)
{
    return std::string(name) + text::ToUtf8(value);
}

// The monitor's exit-file path for the pid, in `buffer`; async-signal-safe.
void ExitFileName(const std::string& prefix, std::vector<char>& buffer, pid_t pid, const char* suffix)
{
    std::memcpy(buffer.data(), prefix.data(), prefix.size());
    char* at = buffer.data() + prefix.size();
    PutDigits(at, static_cast<unsigned long>(pid));
    std::memcpy(at + std::strlen(at), suffix, std::strlen(suffix) + 1);
}

// Closes every descriptor from 3 up except `keep`; async-signal-safe.
void CloseAllBut(int keep)
{
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep)
            close(fd);
}

[[noreturn]] void RunMonitor(Plan& plan, int pipeWrite)
{
    setsid();
    int devnull = open("/dev/null", O_RDONLY);
    int log = open(plan.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (devnull >= 0)
        dup2(devnull, 0);
    if (log >= 0)
    {
        dup2(log, 1);
        dup2(log, 2);
    }
    CloseAllBut(pipeWrite);
    pid_t service = fork();
    if (service == 0)
    {
        PutDigits(plan.envp[plan.pidEntry] + std::strlen("WINSIM_PID="), static_cast<unsigned long>(getpid()));
        execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
        _exit(127);
    }
    if (service < 0)
        _exit(1);
    ExitFileName(plan.exitPrefix, plan.exitPath, service, ".exit");
    ExitFileName(plan.exitPrefix, plan.exitTemp, service, ".tmp");
    unlink(plan.exitPath.data());
    (void)!write(pipeWrite, &service, sizeof(service));
    close(pipeWrite);
    int status = 0;
    while (waitpid(service, &status, 0) < 0 && errno == EINTR)
    {
    }
    unsigned long code = WIFEXITED(status) ? WEXITSTATUS(status) : 128u + WTERMSIG(status);
    char digits[kDigits];
    PutDigits(digits, code);
    int fd = open(plan.exitTemp.data(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0)
    {
        (void)!write(fd, digits, std::strlen(digits));
        close(fd);
        rename(plan.exitTemp.data(), plan.exitPath.data());
    }
    _exit(0);
}

DWORD Prepare(std::u16string_view serviceName, std::u16string_view imagePath, Plan& plan)
{
    std::u16string program = ImageProgram(imagePath);
    paths::Mapped mapped;
    DWORD error = 0;
    if (!paths::Map(program, mapped, error))
        return ERROR_PATH_NOT_FOUND;
    if (mapped.missing != 0 || !std::filesystem::is_regular_file(mapped.host))
        return ERROR_FILE_NOT_FOUND;
    plan.program = mapped.host.string();
    if (access(plan.program.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    size_t programEnd = imagePath.front() == u'"' ? program.size() + 2 : program.size();
    plan.args.push_back(plan.program);
    for (auto& a : SplitArguments(imagePath.substr(std::min(programEnd, imagePath.size()))))
        plan.args.push_back(std::move(a));

    std::string libraryPath = LayerFolder();
    for (char** e = environ; e && *e; ++e)
    {
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0)
            libraryPath += ":" + std::string(*e + 16);
        else if (!IsIdentityVariable(*e))
            plan.env.emplace_back(*e);
    }
    plan.env.push_back("LD_LIBRARY_PATH=" + libraryPath);
    plan.pidEntry = plan.env.size();
    plan.env.push_back("WINSIM_PID=" + std::string(kDigits, ' '));
    plan.env.push_back("WINSIM_PPID=" + std::to_string(GetCurrentProcessId()));
    plan.env.push_back("WINSIM_SESSION=0");
    plan.env.push_back("WINSIM_USER=SYSTEM");
    plan.env.push_back(Assignment("WINSIM_IMAGE=", mapped.windows));
    plan.env.push_back(Assignment("WINSIM_CMDLINE=", imagePath));
    plan.env.push_back("WINSIM_CWD=C:\\Windows\\System32");
    plan.env.push_back(Assignment("WINSIM_SERVICE=", serviceName));

    auto folder = ServicesFolder();
    plan.exitPrefix = folder.string() + "/";
    plan.logPath = (folder / (text::ToUtf8(text::Upper(serviceName)) + ".log")).string();
    plan.Seal();
    return ERROR_SUCCESS;
}
} // namespace

std::u16string ImageProgram(std::u16string_view line)
{
    if (!line.empty() && line.front() == u'"')
    {
        size_t close = line.find(u'"', 1);
        return std::u16string(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    }
    for (size_t space = line.find(u' '); space != std::u16string_view::npos; space = line.find(u' ', space + 1))
        if (IsFile(line.substr(0, space)))
            return std::u16string(line.substr(0, space));
    if (IsFile(line))
        return std::u16string(line);
    return std::u16string(line.substr(0, line.find(u' ')));
}

DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath, Launched& launched)
{
    if (imagePath.empty())
        return ERROR_PATH_NOT_FOUND;
    Plan plan;
    if (DWORD rc = Prepare(serviceName, imagePath, plan))
        return rc;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return ERROR_SERVICE_NO_THREAD;
    pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        pid_t monitor = fork();
        if (monitor != 0)
            _exit(monitor < 0 ? 1 : 0);
        RunMonitor(plan, fds[1]);
    }
    close(fds[1]);
    if (child < 0)
    {
        close(fds[0]);
        return ERROR_SERVICE_NO_THREAD;
    }
    int ignored = 0;
    while (waitpid(child, &ignored, 0) < 0 && errno == EINTR)
    {
    }
    pid_t service = 0;
    ssize_t got;
    while ((got = read(fds[0], &service, sizeof(service))) < 0 && errno == EINTR)
    {
    }
    close(fds[0]);
    if (got != static_cast<ssize_t>(sizeof(service)) || service <= 0)
        return ERROR_SERVICE_NO_THREAD;
    launched.pid = static_cast<DWORD>(service);
    launched.startTime = ProcessStartTime(launched.pid);
    return ERROR_SUCCESS;
}

std::optional<DWORD> TakeExitCode(DWORD pid)
{
    auto file = ServicesFolder() / (std::to_string(pid) + ".exit");
    std::ifstream in(file);
    unsigned long code = 0;
    if (!(in >> code))
        return std::nullopt;
    in.close();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return static_cast<DWORD>(code);
}
} // namespace winsim::services
