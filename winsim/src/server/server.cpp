#include "server/server.h"

#include "server/process_object.h"
#include "server/rendezvous.h"
#include "core/settings.h"

#include <winerror.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// A server nobody reached within this time (its starter died) ends.
constexpr std::chrono::milliseconds kFirstClientGrace = std::chrono::seconds(10);
// How long the server stays up without a process unless the machine says otherwise.
constexpr uint32_t kDefaultLingerSeconds = 10;
// How often an idle server looks whether its machine is still there.
constexpr std::chrono::milliseconds kLook = std::chrono::seconds(1);
// How soon the server tries again to record a service process's end in a busy database.
constexpr std::chrono::milliseconds kRecordAgain{2};
} // namespace

Server::Server(int listenFd) : m_listenFd(listenFd)
{
    m_linger = std::chrono::seconds(settings::Dword(u"", u"ServerLingerSeconds").value_or(kDefaultLingerSeconds));
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    m_signalFd.Reset(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    m_epollFd.Reset(epoll_create1(EPOLL_CLOEXEC));
}

Server::~Server() = default;

int Server::Run()
{
    struct stat own{};
    if (!m_epollFd || !Watch(m_listenFd.Get()) || !Watch(m_signalFd.Get()) || stat(SocketPath().c_str(), &own) != 0)
        return 1;
    auto idleSince = std::chrono::steady_clock::now();
    auto looked = idleSince;
    bool idle = true;
    epoll_event ready[64];
    for (;;)
    {
        auto timeout = m_ending.empty() ? kLook : kRecordAgain;
        int count = epoll_wait(m_epollFd.Get(), ready, 64, static_cast<int>(timeout.count()));
        if (count < 0 && errno != EINTR)
            return 1;
        if (!m_ending.empty())
            RecordServiceExits();
        bool accept = false, reap = false;
        for (int i = 0; i < count; ++i)
        {
            accept = accept || ready[i].data.fd == m_listenFd.Get();
            reap = reap || ready[i].data.fd == m_signalFd.Get();
        }
        if (reap)
            ReapChildren();
        // A connection that an earlier one's request dropped is no longer there; its number is
        // not reused before Accept below.
        for (int i = 0; i < count; ++i)
        {
            auto it = m_connections.find(ready[i].data.fd);
            if (it != m_connections.end())
                Serve(*it->second);
        }
        if (accept)
            Accept();
        if (m_stop)
        {
            StartLock lock;
            unlink(SocketPath().c_str());
            return 0;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - looked >= kLook)
        {
            // The machine's folder was removed, or another server took the socket's place.
            looked = now;
            struct stat socket{};
            if (stat(SocketPath().c_str(), &socket) != 0 || socket.st_ino != own.st_ino || socket.st_dev != own.st_dev)
                return 0;
        }
        bool empty = m_connections.empty() && m_processes.empty();
        if (empty && !idle)
            idleSince = now;
        idle = empty;
        auto allowed = m_hadClient ? m_linger : std::max(m_linger, kFirstClientGrace);
        if (idle && now - idleSince >= allowed && EndIfIdle())
            return 0;
    }
}

bool Server::Watch(int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(m_epollFd.Get(), EPOLL_CTL_ADD, fd, &event) == 0;
}

bool Server::EndIfIdle()
{
    // End under the start-up lock, unless a process is connecting right now (its connection
    // waits in the listen queue).
    StartLock lock;
    pollfd pending{m_listenFd.Get(), POLLIN, 0};
    if (poll(&pending, 1, 0) > 0)
        return false;
    unlink(SocketPath().c_str());
    m_listenFd.Close();
    return true;
}

void Server::Accept()
{
    UniqueFd fd(accept4(m_listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd)
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid())
        return; // only the machine's owner may speak to its server
    if (!Watch(fd.Get()))
        return;
    FitLargestMessage(fd.Get());
    auto c = std::make_unique<Connection>();
    c->peerPid = peer.pid;
    int key = fd.Get();
    c->fd = std::move(fd);
    m_connections[key] = std::move(c);
    m_hadClient = true;
}

void Server::Serve(Connection& connection)
{
    auto got = m_inbox.Receive(connection.fd.Get(), &connection.receivedFds, false);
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
        else if (connection.threadId != 0)
        {
            AbandonMutexes(process, connection.threadId);
        }
    }
    // The connection goes, and with its descriptor it leaves the epoll set.
    m_connections.erase(connection.fd.Get());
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
    SendMessage(connection.fd.Get(), reply.Data()); // a peer that is gone is dropped when read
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
    // Detach: the starter waits for this process, which ends once the server's socket listens;
    // the server goes on in the child, away from the starter's terminal and descriptors. The
    // child listens itself, so that the socket names the server's pid to its peers.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return 1;
    pid_t child = fork();
    if (child < 0)
        return 1;
    if (child > 0)
    {
        close(ready[1]);
        char listened = 0;
        ssize_t n;
        do
            n = read(ready[0], &listened, 1);
        while (n < 0 && errno == EINTR);
        _exit(n == 1 && listened ? 0 : 1);
    }
    close(ready[0]);
    int listenFd = ListenAtMachine();
    char listened = listenFd >= 0 ? 1 : 0;
    if (!listened)
        std::perror("winsim server: cannot listen at the machine's socket");
    [[maybe_unused]] ssize_t n = write(ready[1], &listened, 1);
    close(ready[1]);
    if (!listened)
        return 1;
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

int StopMachineServer()
{
    int fd = ConnectToMachine();
    if (fd < 0)
        return 0; // none runs
    Inbox inbox;
    bool asked = SendMessage(fd, Encode(StopServerRequest{}).Data());
    // The answer, then the end of the connection when the server has gone.
    while (asked && inbox.Receive(fd) == Inbox::Got::Message)
    {
    }
    close(fd);
    if (!asked)
    {
        std::fprintf(stderr, "winsim server: the machine server did not take the request to stop\n");
        return 1;
    }
    return 0;
}
} // namespace winsim::server
