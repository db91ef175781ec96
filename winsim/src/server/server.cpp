#include "server/server.h"

#include "server/process_object.h"
#include "server/rendezvous.h"

#include <winerror.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// A server nobody reached within this time (its starter died) ends.
constexpr auto kFirstClientGrace = std::chrono::seconds(10);
} // namespace

Server::Server(int listenFd) : m_listenFd(listenFd)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    m_signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

Server::~Server()
{
    for (auto& c : m_connections)
        close(c->fd);
    if (m_signalFd >= 0)
        close(m_signalFd);
    if (m_listenFd >= 0)
        close(m_listenFd);
}

int Server::Run()
{
    auto started = std::chrono::steady_clock::now();
    for (;;)
    {
        std::vector<pollfd> fds;
        fds.push_back({m_listenFd, POLLIN, 0});
        fds.push_back({m_signalFd, POLLIN, 0});
        for (auto& c : m_connections)
            fds.push_back({c->fd, POLLIN, 0});
        int timeout = m_hadClient ? -1 : 1000;
        int rc = poll(fds.data(), fds.size(), timeout);
        if (rc < 0 && errno != EINTR)
            return 1;
        if (rc > 0)
        {
            if (fds[1].revents)
                ReapChildren();
            // Serve the connections that were ready; Serve may drop them, so go by fd.
            for (size_t i = 2; i < fds.size(); ++i)
            {
                if (!fds[i].revents)
                    continue;
                auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                       [&](const auto& c) { return c->fd == fds[i].fd; });
                if (it != m_connections.end())
                    Serve(**it);
            }
            if (fds[0].revents)
                Accept();
        }
        if (!m_hadClient && std::chrono::steady_clock::now() - started > kFirstClientGrace && m_connections.empty())
            return 0;
        if (m_stop)
        {
            StartLock lock;
            unlink(SocketPath().c_str());
            return 0;
        }
        if (m_hadClient && IdleAndEnded())
            return 0;
    }
}

bool Server::IdleAndEnded()
{
    if (!m_connections.empty() || !m_processes.empty())
        return false;
    // The last process left. End under the start-up lock, unless a process is connecting
    // right now (its connection waits in the listen queue).
    StartLock lock;
    pollfd pending{m_listenFd, POLLIN, 0};
    if (poll(&pending, 1, 0) > 0)
        return false;
    unlink(SocketPath().c_str());
    close(m_listenFd);
    m_listenFd = -1;
    return true;
}

void Server::Accept()
{
    int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid())
    {
        close(fd); // only the machine's owner may speak to its server
        return;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peerPid = peer.pid;
    m_connections.push_back(std::move(c));
    m_hadClient = true;
}

void Server::Serve(Connection& connection)
{
    auto got = m_inbox.Receive(connection.fd, &connection.receivedFds, false);
    if (got == Inbox::Got::Nothing)
        return;
    bool served = got == Inbox::Got::Message && Dispatch(connection, m_inbox.Message());
    if (got == Inbox::Got::Refused)
        AnswerStatus(connection, ERROR_INVALID_DATA);
    for (int fd : connection.receivedFds)
        close(fd); // what the request did not take
    connection.receivedFds.clear();
    if (!served)
        Drop(connection);
}

void Server::Drop(Connection& connection)
{
    DropWait(connection);
    if (connection.process)
    {
        auto& process = *connection.process;
        if (connection.isProcess)
        {
            // A process the server started ends when it is reaped (its exit status gives its
            // code); its handles and mutexes go now.
            if (process.serverChild && !process.exitReported)
            {
                AbandonMutexes(process, 0);
                for (auto& object : process.handles.TakeAll())
                    Release(std::move(object));
            }
            else
            {
                EndProcess(process, process.exitReported ? process.reportedCode : 0);
            }
        }
        else
        {
            AbandonMutexes(process, connection.threadId);
        }
    }
    close(connection.fd);
    m_connections.erase(std::find_if(m_connections.begin(), m_connections.end(),
                                     [&](const auto& c) { return c.get() == &connection; }));
}

bool Server::Dispatch(Connection& connection, std::string_view message)
{
    Reader in(message);
    switch (static_cast<Code>(in.U32()))
    {
#define WINSIM_REQUEST_CASE(name)                                                                                      \
    case Code::name:                                                                                                   \
        return Handle<name##Request>(connection, in);
        WINSIM_SERVER_REQUESTS(WINSIM_REQUEST_CASE)
#undef WINSIM_REQUEST_CASE
    default:
        AnswerStatus(connection, ERROR_INVALID_FUNCTION);
        return false;
    }
}

template <class Request> bool Server::Handle(Connection& connection, Reader& in)
{
    // A connection starts with a hello and has only one.
    constexpr bool opening = IsOpening<Request>();
    if (connection.helloDone == opening)
    {
        AnswerStatus(connection, ERROR_INVALID_FUNCTION);
        return false;
    }
    Request request;
    Get(in, request);
    if (!in.Done())
    {
        AnswerStatus(connection, ERROR_INVALID_DATA);
        return false;
    }
    On(connection, request);
    return !opening || connection.helloDone;
}

void Server::Send(Connection& connection, const Writer& reply)
{
    SendMessage(connection.fd, reply.Data()); // a peer that is gone is dropped when read
}

void Server::AnswerStatus(Connection& connection, DWORD error)
{
    Send(connection, Writer().U32(error));
}

std::shared_ptr<Object> Server::AnyTarget(Connection& connection, uint32_t handle)
{
    auto object = connection.process->handles.Get(handle);
    if (!object)
        AnswerStatus(connection, ERROR_INVALID_HANDLE);
    return object;
}

std::shared_ptr<Object> Server::Target(Connection& connection, uint32_t handle, Kind kind)
{
    auto object = connection.process->handles.Get(handle);
    if (!object || object->GetKind() != kind)
    {
        AnswerStatus(connection, ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

int RunMachineServer()
{
    int listenFd = ListenAtMachine();
    if (listenFd < 0)
    {
        std::perror("winsim server: cannot listen at the machine's socket");
        return 1;
    }
    // Detach: the starter waits for this process, which ends once the socket listens; the
    // server goes on in the child, away from the starter's terminal and descriptors.
    pid_t child = fork();
    if (child < 0)
        return 1;
    if (child > 0)
        _exit(0);
    setsid();
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0)
    {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    if (chdir("/") != 0)
        return 1;
    Server server(listenFd);
    return server.Run();
}
} // namespace winsim::server
