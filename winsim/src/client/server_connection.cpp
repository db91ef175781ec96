#include "client/server_connection.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "core/unique_fd.h"
#include "server/process_record.h"
#include "server/rendezvous.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace winsim::client
{
namespace
{
constexpr DWORD kUnavailable = RPC_S_SERVER_UNAVAILABLE;

// The `winsim` tool, which runs the server: beside the layer's library unless WINSIM_SERVER
// names it; the tool itself when the layer is linked into the program (the tool does so, and
// linked whole it has no loader that could say where the layer is).
std::string ToolPath()
{
    if (const char* tool = std::getenv("WINSIM_SERVER"); tool && *tool)
        return tool;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&AttachProcess), &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) &&
        owner && owner->l_name[0] != '\0')
        return (std::filesystem::path(owner->l_name).parent_path() / "winsim").string();
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Runs `winsim server` for the machine and waits until it listens (its first process ends
// once the socket is bound). Called under the start-up lock.
bool StartServer()
{
    std::string tool = ToolPath();
    std::string prefix = "WINSIM_PREFIX=" + machine::Prefix().string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WINSIM_PREFIX=", 14) != 0)
            env.push_back(*e);
    env.push_back(prefix.data());
    env.push_back(nullptr);
    char arg0[] = "winsim";
    char arg1[] = "server";
    char* argv[] = {arg0, arg1, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        std::fprintf(stderr, "winsim: cannot start the machine server %s: %s\n", tool.c_str(), std::strerror(rc));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The server keeps its socket and start-up lock in the machine folder: a folder that cannot be
// written is said once, as the reason, and not tried again and again.
bool FolderWritable()
{
    if (access(machine::Prefix().c_str(), W_OK) == 0)
        return true;
    const int error = errno;
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr, "winsim: the machine folder %s cannot be written: %s\n", machine::Prefix().c_str(),
                     std::strerror(error));
    });
    return false;
}

// A connection to the machine's server that has said hello (established), or null with the
// error. The connection that said it is the one kept: each one's receive buffer is the largest
// message, an allocation (a mapping of its own) not to be made twice.
template <class Hello> std::unique_ptr<ServerConnection> OpenConnection(const Hello& hello, DWORD& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        UniqueFd fd = server::ConnectToMachine();
        if (!fd && !FolderWritable())
            break;
        if (!fd)
        {
            server::StartLock lock;
            fd = server::ConnectToMachine();
            if (!fd && StartServer())
                fd = server::ConnectToMachine();
        }
        if (fd)
        {
            auto connection = std::make_unique<ServerConnection>(std::move(fd));
            server::NoReply reply;
            error = connection->Call(hello, reply);
            if (error == ERROR_SUCCESS)
            {
                connection->Established();
                return connection;
            }
            if (error == ERROR_REVISION_MISMATCH)
                std::fprintf(stderr, "winsim: the machine server speaks another protocol version\n");
            if (error != RPC_S_SERVER_UNAVAILABLE)
                return nullptr;
            // the server was ending: try again
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 20));
    }
    error = kUnavailable;
    return nullptr;
}

struct ProcessLink
{
    std::mutex lock;
    ServerConnection* connection = nullptr;
    // The thread that opened it and uses it as its own connection, without the lock, until it
    // ends (0 then): other threads use it only after that.
    DWORD owner = 0;
};

ProcessLink& Link()
{
    static ProcessLink* link = new ProcessLink; // open until the process ends
    return *link;
}

// The calling thread's connection. The pointer is plain so that it can be read while the
// thread's storage goes away; the guard closes the connection then.
thread_local ServerConnection* t_connection = nullptr;
thread_local bool t_ended = false;

struct ThreadGuard
{
    ~ThreadGuard() { EndThreadConnection(); }
};
thread_local ThreadGuard t_guard;

// A connection of the calling thread's own, or null with the error.
ServerConnection* OpenThreadConnection(DWORD& error)
{
    server::HelloThreadRequest hello;
    hello.pid = static_cast<uint32_t>(process::Current().pid);
    hello.threadId = ::GetCurrentThreadId();
    return OpenConnection(hello, error).release();
}
} // namespace

DWORD AttachProcess()
{
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    if (link.connection)
        return ERROR_SUCCESS;
    server::HelloProcessRequest hello;
    hello.identity = server::OwnIdentity();
    hello.threadId = ::GetCurrentThreadId();
    DWORD error = ERROR_SUCCESS;
    auto connection = OpenConnection(hello, error);
    if (!connection)
        return error;
    link.connection = connection.release();
    link.owner = hello.threadId;
    return ERROR_SUCCESS;
}

bool IsAttached()
{
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    return link.connection != nullptr;
}

ServerConnection* ServerConnection::ForThread(DWORD& error)
{
    if (t_connection)
        return t_connection;
    if (t_ended)
    {
        error = kUnavailable;
        return nullptr;
    }
    error = AttachProcess();
    if (error != ERROR_SUCCESS)
        return nullptr;
    (void)&t_guard; // the guard must exist to end the connection when the thread ends
    {
        auto& link = Link();
        std::lock_guard<std::mutex> guard(link.lock);
        if (link.owner == ::GetCurrentThreadId())
            return t_connection = link.connection; // the thread that attached the process
    }
    t_connection = OpenThreadConnection(error);
    return t_connection;
}

ServerConnection::~ServerConnection() = default;

namespace
{
// A hint to the CPU that this thread only waits (it lets a sibling thread of the core run).
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

server::Inbox::Got ServerConnection::ReceiveReply()
{
    using Clock = std::chrono::steady_clock;
    if (const auto window = m_spin.Window(); window.count() > 0)
    {
        auto last = Clock::now();
        const auto until = last + window;
        for (;;)
        {
            if (const auto got = m_inbox.Receive(m_fd.Get(), nullptr, false); got != server::Inbox::Got::Nothing)
            {
                m_spin.Watched(ReplySpin::Watch::InTime);
                return got;
            }
            const auto now = Clock::now();
            if (now - last > ReplySpin::kLostCpu)
            {
                m_spin.Watched(ReplySpin::Watch::LostCpu);
                break;
            }
            if (now >= until)
            {
                m_spin.Watched(ReplySpin::Watch::Late);
                break;
            }
            last = now;
            CpuRelax();
        }
    }
    return m_inbox.Receive(m_fd.Get(), nullptr, true);
}

namespace
{
void SayServerGone()
{
    std::fprintf(stderr, "winsim: the machine server has gone; process %d of the machine ends\n",
                 static_cast<int>(getpid()));
}
} // namespace

void ServerConnection::Broken(bool ends)
{
    if (!m_established || !ends)
        return;
    SayServerGone();
    _exit(1);
}

bool WaitForSignalOrServerEnd(const sigset_t& signals)
{
    int connection = -1;
    {
        auto& link = Link();
        std::lock_guard<std::mutex> guard(link.lock);
        if (link.connection)
            connection = link.connection->Fd();
    }
    UniqueFd signalFd(signalfd(-1, &signals, SFD_CLOEXEC));
    if (!signalFd)
    {
        int signal = 0;
        sigwait(&signals, &signal);
        return true;
    }
    // The connection is only watched for its end, not read: a reply on it is its owner's.
    pollfd fds[2] = {{signalFd.Get(), POLLIN, 0}, {connection, POLLRDHUP, 0}};
    for (;;)
    {
        int ready = poll(fds, connection >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[0].revents)
            return true;
        if (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR))
        {
            SayServerGone();
            return false;
        }
    }
}

AnyConnection::AnyConnection()
{
    if (!t_ended)
    {
        m_connection = ServerConnection::ForThread(m_error);
        if (m_connection)
            return;
    }
    auto& link = Link();
    link.lock.lock();
    if (link.connection && link.owner != 0)
    {
        // The thread that shares it with the process still uses it: a connection of this
        // thread's own for the one call (its mutexes were abandoned when it ended).
        link.lock.unlock();
        m_temporary.reset(OpenThreadConnection(m_error));
        m_connection = m_temporary.get();
        return;
    }
    m_locked = true;
    m_connection = link.connection;
    m_error = m_connection ? ERROR_SUCCESS : kUnavailable;
}

AnyConnection::~AnyConnection()
{
    m_temporary.reset();
    if (m_locked)
        Link().lock.unlock();
}

void EndThreadConnection()
{
    ServerConnection* connection = t_connection;
    t_connection = nullptr;
    t_ended = true;
    if (!connection)
        return;
    server::NoReply reply;
    connection->Call(server::ThreadExitRequest{}, reply);
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    if (connection == link.connection)
        link.owner = 0; // the process's connection from now on
    else
        delete connection;
}
} // namespace winsim::client
