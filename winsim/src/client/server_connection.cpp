#include "client/server_connection.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "server/process_record.h"
#include "server/rendezvous.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace winsim::client
{
namespace
{
using server::Code;
using server::Reader;
using server::Writer;

constexpr DWORD kUnavailable = RPC_S_SERVER_UNAVAILABLE;

// The `winsim` tool, which runs the server: beside the layer's library unless WINSIM_SERVER
// names it.
std::string ToolPath()
{
    if (const char* tool = std::getenv("WINSIM_SERVER"); tool && *tool)
        return tool;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&AttachProcess), &info) && info.dli_fname)
        return (std::filesystem::path(info.dli_fname).parent_path() / "winsim").string();
    return "winsim";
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

// A connection to the machine's server that has said hello, or -1 with the error.
int OpenConnection(const Writer& hello, DWORD& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        int fd = server::ConnectToMachine();
        if (fd < 0)
        {
            server::StartLock lock;
            fd = server::ConnectToMachine();
            if (fd < 0 && StartServer())
                fd = server::ConnectToMachine();
        }
        if (fd >= 0)
        {
            Reader reply;
            if (server::SendMessage(fd, hello.Data()) && server::ReceiveMessage(fd, reply.Buffer()))
            {
                error = reply.U32();
                if (error == ERROR_SUCCESS)
                    return fd;
                close(fd);
                if (error == ERROR_REVISION_MISMATCH)
                    std::fprintf(stderr, "winsim: the machine server speaks another protocol version\n");
                return -1;
            }
            close(fd); // the server was ending: try again
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 20));
    }
    error = kUnavailable;
    return -1;
}

struct ProcessLink
{
    std::mutex lock;
    int fd = -1;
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

bool Exchange(int fd, const Writer& request, Reader& reply, DWORD& error, const std::vector<int>& fds = {})
{
    if (!server::SendMessage(fd, request.Data(), fds) || !server::ReceiveMessage(fd, reply.Buffer()))
    {
        error = kUnavailable;
        return false;
    }
    error = reply.U32();
    return true;
}
} // namespace

DWORD AttachProcess()
{
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    if (link.fd >= 0)
        return ERROR_SUCCESS;
    Writer hello(Code::HelloProcess);
    hello.U32(server::kProtocolVersion);
    server::WriteIdentity(hello, server::OwnIdentity());
    DWORD error = ERROR_SUCCESS;
    link.fd = OpenConnection(hello, error);
    return link.fd >= 0 ? ERROR_SUCCESS : error;
}

bool IsAttached()
{
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    return link.fd >= 0;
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
    (void)&t_guard; // the guard must exist to close the connection when the thread ends
    Writer hello(Code::HelloThread);
    hello.U32(server::kProtocolVersion).U32(static_cast<uint32_t>(process::Current().pid)).U32(::GetCurrentThreadId());
    int fd = OpenConnection(hello, error);
    if (fd < 0)
        return nullptr;
    t_connection = new ServerConnection(fd);
    return t_connection;
}

ServerConnection::~ServerConnection()
{
    close(m_fd);
}

bool ServerConnection::Call(const Writer& request, Reader& reply, DWORD& error, const std::vector<int>& fds)
{
    return Exchange(m_fd, request, reply, error, fds);
}

bool ServerConnection::Send(const Writer& request)
{
    return server::SendMessage(m_fd, request.Data());
}

bool ServerConnection::Receive(Reader& reply)
{
    return server::ReceiveMessage(m_fd, reply.Buffer());
}

DWORD CallAnywhere(const Writer& request, Reader& reply)
{
    DWORD error = ERROR_SUCCESS;
    if (!t_ended)
    {
        if (auto* connection = ServerConnection::ForThread(error))
        {
            connection->Call(request, reply, error);
            return error;
        }
    }
    auto& link = Link();
    std::lock_guard<std::mutex> guard(link.lock);
    if (link.fd < 0)
        return kUnavailable;
    Exchange(link.fd, request, reply, error);
    return error;
}

void EndThreadConnection()
{
    ServerConnection* connection = t_connection;
    t_connection = nullptr;
    t_ended = true;
    if (!connection)
        return;
    Reader reply;
    DWORD error;
    connection->Call(Writer(Code::ThreadExit), reply, error);
    delete connection;
}
} // namespace winsim::client
