// CreateProcess: the server starts the programs of the machine, so that it is their parent and
// learns from the host how each one ended (the low byte of its exit code, or the signal that
// killed it) when the process did not give its code itself.
#include "server/caller_rights.h"
#include "server/execute_check.h"
#include "server/process_object.h"
#include "server/server.h"

#include "core/file_time.h"
#include "core/host_error.h"
#include "core/text.h"

#include <winerror.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// What the new process is told about itself (the layer reads it in core/process_context).
std::vector<std::string> IdentityEnvironment(const ProcessIdentity& who, uint32_t show)
{
    std::vector<std::string> env;
    auto add = [&](const char* name, const std::string& value) { env.push_back(std::string(name) + "=" + value); };
    if (const char* prefix = std::getenv("WINSIM_PREFIX"))
        add("WINSIM_PREFIX", prefix);
    add("WINSIM_PPID", std::to_string(who.parentPid));
    add("WINSIM_SESSION", std::to_string(who.sessionId));
    add("WINSIM_IMAGE", text::ToUtf8(who.imagePath));
    add("WINSIM_CMDLINE", text::ToUtf8(who.commandLine));
    add("WINSIM_CWD", text::ToUtf8(who.currentDirectory));
    add("WINSIM_SHOW", std::to_string(show));
    if (!who.userName.empty())
        add("WINSIM_USER", text::ToUtf8(who.userName));
    if (!who.token.empty())
        add("WINSIM_TOKEN", who.token);
    return env;
}

struct Fds
{
    std::vector<int> fds;
    ~Fds()
    {
        for (int fd : fds)
            close(fd);
    }
};

// vfork and exec: the child borrows the server's memory until its exec, so that starting a
// program copies no page tables and takes no copy-on-write faults, and does only plain system
// calls meanwhile (it writes nothing the server reads but the report pipe). The child's own
// pid goes into WINSIM_PID so that it can tell the values are its own. The pid, or -1 with the
// errno of the failing step.
pid_t Start(const std::string& program, std::vector<std::string>& argv, std::vector<std::string>& env,
            const std::string& directory, const std::vector<int>& stdio, bool newGroup, int& error)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    char pidVariable[32] = "WINSIM_PID=";
    std::vector<char*> envp;
    envp.push_back(pidVariable);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        error = errno;
        return -1;
    }
    pid_t server = getpid();
    pid_t pid = vfork();
    if (pid == 0)
    {
        // The machine's processes end with their server, which holds their objects.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            _exit(127);
        int fail = 0;
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGCHLD, SIG_DFL);
        for (int i = 0; i < 3 && !fail; ++i)
            if (dup2(stdio[static_cast<size_t>(i)], i) < 0)
                fail = errno;
        if (!fail && newGroup)
            setpgid(0, 0);
        if (!fail && chdir(directory.c_str()) != 0)
            fail = errno;
        if (!fail)
        {
            // WINSIM_PID=<own pid>, written without allocating.
            char digits[16];
            int n = 0;
            for (unsigned v = static_cast<unsigned>(getpid()); v; v /= 10)
                digits[n++] = static_cast<char>('0' + v % 10);
            char* out = pidVariable + std::strlen(pidVariable);
            while (n > 0)
                *out++ = digits[--n];
            *out = '\0';
            closefrom(3);
            execve(program.c_str(), args.data(), envp.data());
            fail = errno;
        }
        [[maybe_unused]] ssize_t w = write(report[1], &fail, sizeof fail);
        _exit(127);
    }
    close(report[1]);
    if (pid < 0)
    {
        error = errno;
        close(report[0]);
        return -1;
    }
    int childError = 0;
    ssize_t n;
    do
        n = read(report[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == sizeof childError)
    {
        // The program did not start: the child is reaped with the others, unknown to the table.
        error = childError;
        return -1;
    }
    return pid;
}
} // namespace

// CreateProcess: starts a program as a process of the machine, with the caller's standard
// descriptors, and gives back its pid and a handle to it; as another user or in another
// session only where the caller may (server/caller_rights.h).
void Server::On(Connection& c, const CreateProcessRequest& request)
{
    Fds received{std::move(c.receivedFds)};
    c.receivedFds.clear();
    if (received.fds.size() != 3)
        return AnswerStatus(c, ERROR_INVALID_PARAMETER);
    if (DWORD denied = MayCreateProcess(CallerOf(c), request))
        return AnswerStatus(c, denied);
    // A process of the host that runs a program on a user's behalf (`winsim run --user`) is
    // charged to that user's share from now on, not to the owner's, which is charged nothing.
    if (!c.process->serverChild)
    {
        std::u16string key;
        if (!m_quota.Charge(request.identity, key))
            return AnswerStatus(c, ERROR_NOT_ENOUGH_QUOTA);
        m_quota.Release(c.quotaKey);
        c.quotaKey = std::move(key);
    }
    if (request.checkExecute)
        if (DWORD denied = CheckExecuteFor(c.process->record.identity, request.program); denied != ERROR_SUCCESS)
            return AnswerStatus(c, denied);
    auto process = std::make_shared<ProcessObject>();
    process->record.identity = request.identity;
    process->service = request.service;
    std::vector<std::string> argv = request.argv;
    std::vector<std::string> env = request.env;
    for (auto& e : IdentityEnvironment(process->record.identity, request.show))
        env.push_back(std::move(e));
    int error = 0;
    pid_t pid = Start(request.program, argv, env, request.directory, received.fds, request.newGroup, error);
    if (pid < 0)
        return AnswerStatus(c, winsim::FromErrno(error));
    auto& identity = process->record.identity;
    identity.pid = static_cast<uint32_t>(pid);
    identity.createTime = FileTimeNow();
    process->serverChild = true;
    m_processes[identity.pid] = process;
    Answer(c, ERROR_SUCCESS, CreateProcessReply{identity.pid, c.process->handles.Add(process)});
}
} // namespace winsim::server
