#include "server/server.h"

#include "server/process_object.h"
#include "server/rendezvous.h"
#include "core/settings.h"
#include "security/accounts.h"

#include <winerror.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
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
// How long a connection may stay without its hello (a client sends it right after connecting).
constexpr std::chrono::milliseconds kHelloTime = std::chrono::seconds(5);
// The most threads that serve connections; a connection beyond them is served by the loop.
constexpr size_t kMostThreads = 64;
// The requests the loop serves a connection itself, its hello the first, before a thread of its
// own takes it: most connections (a tool's command, a short program's) end within them, where
// the hand-over (a thread woken, then the loop woken at the end) would cost more than a thread
// saves their few requests.
constexpr unsigned kLoopRequests = 8;
// The descriptors kept from connections for the server's own work, and the fewest connections
// it takes however low its limit.
constexpr size_t kSpareDescriptors = 32;
constexpr size_t kFewestConnections = 8;

// Whether the message is a request that the loop serves itself, whichever thread received it:
// the execute check (of CheckExecute, and of a CreateProcess that carries it) builds the
// caller's token from the machine's database, whose connections and caches belong to the
// thread that opens them. The programs the server starts are the loop's children so.
bool ServedByLoop(std::string_view message)
{
    Reader in(message);
    const auto code = static_cast<Code>(in.U32());
    return code == Code::CheckExecute || code == Code::CreateProcess;
}
} // namespace

Server::Server(UniqueFd listenFd) : m_listenFd(std::move(listenFd))
{
    {
        // The server's own setting: read as the layer reads the machine's settings, not with a
        // token of the server's, which it would build only for this.
        security::SettingsScope own;
        m_linger = std::chrono::seconds(settings::Dword(u"", u"ServerLingerSeconds").value_or(kDefaultLingerSeconds));
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    m_signalFd.Reset(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    m_epollFd.Reset(epoll_create1(EPOLL_CLOEXEC));
    m_reserveFd.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        m_maxConnections = std::max<size_t>(
            kFewestConnections, files.rlim_cur > kSpareDescriptors ? files.rlim_cur - kSpareDescriptors : 0);
    m_quota = ConnectionQuota(m_maxConnections);
}

Server::~Server() = default;

int Server::Run()
{
    int status = Loop();
    StopThreads();
    return status;
}

int Server::Loop()
{
    struct stat own{};
    m_wakeFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_epollFd || !m_wakeFd || !Watch(m_listenFd.Get()) || !Watch(m_signalFd.Get()) || !Watch(m_wakeFd.Get()) ||
        stat(SocketPath().c_str(), &own) != 0)
        return 1;
    m_socketDevice = own.st_dev;
    m_socketInode = own.st_ino;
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
        std::lock_guard<std::mutex> turn(m_lock);
        if (!m_ending.empty())
            RecordServiceExits();
        bool accept = false, signals = false;
        for (int i = 0; i < count; ++i)
        {
            accept = accept || ready[i].data.fd == m_listenFd.Get();
            signals = signals || ready[i].data.fd == m_signalFd.Get();
            if (ready[i].data.fd == m_wakeFd.Get())
            {
                uint64_t wakes;
                [[maybe_unused]] ssize_t n = read(m_wakeFd.Get(), &wakes, sizeof wakes);
            }
        }
        if (signals)
            TakeSignals();
        // A connection that has gone since the wait is no longer there; its number is not
        // reused before Accept below. One that a thread serves is here only for its outbox.
        for (int i = 0; i < count; ++i)
        {
            auto it = m_connections.find(ready[i].data.fd);
            if (it == m_connections.end())
                continue;
            auto connection = it->second; // kept while it is served: a request may drop it
            if (ready[i].events & EPOLLOUT || connection->threaded)
                Flush(*connection);
            if ((ready[i].events & ~EPOLLOUT) && !connection->threaded && !connection->broken)
                ServeFromLoop(connection);
        }
        ServeHandedOver();
        DropBroken();
        DropSilent(std::chrono::steady_clock::now());
        if (accept)
            Accept();
        if (m_stop)
        {
            StartLock lock;
            if (SocketIsOwn())
                unlink(SocketPath().c_str());
            return 0;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - looked >= kLook)
        {
            // The machine's folder was removed, or another server took the socket's place.
            looked = now;
            if (!SocketIsOwn())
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

bool Server::Rewatch(Connection& connection, bool out)
{
    // The loop reads a connection that no thread serves, and waits for room to send what an
    // outbox holds.
    const uint32_t events = (connection.threaded ? 0u : uint32_t{EPOLLIN}) | (out ? uint32_t{EPOLLOUT} : 0u);
    if (events == connection.watched)
        return true;
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.fd.Get();
    int op = events == 0 ? EPOLL_CTL_DEL : connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (epoll_ctl(m_epollFd.Get(), op, connection.fd.Get(), &event) != 0)
        return false;
    connection.watched = events;
    return true;
}

bool Server::SocketIsOwn() const
{
    struct stat socket{};
    return stat(SocketPath().c_str(), &socket) == 0 && socket.st_dev == m_socketDevice &&
           socket.st_ino == m_socketInode;
}

void Server::WatchOut(Connection& connection, bool out)
{
    if (!Rewatch(connection, out))
        Break(connection);
}

void Server::Wake()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wakeFd.Get(), &one, sizeof one);
}

void Server::Hire(const std::shared_ptr<Connection>& connection)
{
    // A connection keeps the loop when no thread can take it.
    if (m_idleThreads <= m_unserved.size() && m_threads.size() >= kMostThreads)
        return;
    connection->threaded = true;
    if (!Rewatch(*connection, connection->watched & EPOLLOUT))
    {
        connection->threaded = false;
        return;
    }
    m_unserved.push_back(connection);
    if (m_idleThreads >= m_unserved.size())
        return m_hired.notify_one();
    try
    {
        m_threads.emplace_back([this] { ServeConnections(); });
    }
    catch (const std::exception&) // no thread to be had
    {
        m_unserved.pop_back();
        connection->threaded = false;
        if (!Rewatch(*connection, connection->watched & EPOLLOUT))
            Break(*connection);
    }
}

void Server::ServeConnections()
{
    // The thread lives as long as the server, and serves the connections given to it one
    // after another.
    Inbox inbox;
    std::vector<int> fds;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        ++m_idleThreads;
        m_hired.wait(lock, [this] { return m_closing || !m_unserved.empty(); });
        --m_idleThreads;
        if (m_closing)
            return;
        std::shared_ptr<Connection> connection = std::move(m_unserved.front());
        m_unserved.pop_front();
        while (!connection->dropped && !m_closing)
        {
            const int fd = connection->fd.Get();
            lock.unlock();
            auto got = inbox.Receive(fd, &fds, true);
            lock.lock();
            if (connection->dropped || m_closing)
            {
                for (int received : fds)
                    close(received);
                fds.clear();
                break;
            }
            if (got == Inbox::Got::Message && ServedByLoop(inbox.Message()))
            {
                // The loop's own work (the machine's database is its to read): handed over, and
                // waited for, so that the connection's requests stay in order.
                connection->handedOver.assign(inbox.Message());
                connection->receivedFds = std::move(fds);
                connection->handed = true;
                m_handedOver.push_back(connection);
                Wake();
                m_servedByLoop.wait(lock, [&] { return !connection->handed || m_closing; });
            }
            else
            {
                connection->receivedFds = std::move(fds);
                Serve(*connection, got, inbox.Message());
                DropBroken();
            }
            fds.clear();
        }
        connection.reset(); // under the lock: what it holds goes with it
    }
}

void Server::ServeHandedOver()
{
    auto handed = std::move(m_handedOver);
    m_handedOver.clear();
    for (auto& connection : handed)
    {
        if (!connection->dropped)
            Serve(*connection, Inbox::Got::Message, connection->handedOver);
        for (int fd : connection->receivedFds)
            close(fd); // a connection dropped meanwhile
        connection->receivedFds.clear();
        connection->handedOver.clear();
        connection->handed = false;
    }
    if (!handed.empty())
        m_servedByLoop.notify_all();
}

void Server::StopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
        for (auto& [fd, connection] : m_connections)
            shutdown(fd, SHUT_RDWR);
    }
    m_hired.notify_all();
    m_servedByLoop.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void Server::TakeSignals()
{
    signalfd_siginfo info;
    while (read(m_signalFd.Get(), &info, sizeof info) == sizeof info)
    {
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT)
            m_stop = true;
    }
    ReapChildren();
}

bool Server::EndIfIdle()
{
    // End under the start-up lock, unless a process is connecting right now (its connection
    // waits in the listen queue).
    StartLock lock;
    pollfd pending{m_listenFd.Get(), POLLIN, 0};
    if (poll(&pending, 1, 0) > 0)
        return false;
    if (SocketIsOwn())
        unlink(SocketPath().c_str());
    m_listenFd.Close();
    return true;
}

void Server::Accept()
{
    auto next = [this] { return accept4(m_listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC); };
    UniqueFd fd(next());
    if (!fd && (errno == EMFILE || errno == ENFILE))
    {
        // Out of descriptors: the new connection is taken and closed at once, so that the
        // listening socket does not stay ready for a loop that cannot take it.
        m_reserveFd.Close();
        UniqueFd refused(next());
        m_reserveFd.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
        return;
    }
    if (!fd)
        return;
    // The descriptors the server needs for its own work (those a request brings, the
    // database, a new process's) stay free: at the bound the oldest connection without a
    // hello makes room, else the new one is refused.
    if (m_connections.size() >= m_maxConnections && !DropSilent(std::chrono::steady_clock::now(), true))
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid())
        return; // only the machine's owner may speak to its server
    FitLargestMessage(fd.Get());
    auto c = std::make_shared<Connection>();
    c->peerPid = peer.pid;
    c->serial = ++m_serials;
    c->accepted = std::chrono::steady_clock::now();
    int key = fd.Get();
    c->fd = std::move(fd);
    if (!Rewatch(*c, false))
        return;
    m_silent.emplace_back(key, c->serial);
    m_connections[key] = std::move(c);
    m_hadClient = true;
}

void Server::Flush(Connection& connection)
{
    auto state = connection.outbox.Flush(connection.fd.Get());
    if (state == Outbox::State::Broken)
        Break(connection);
    else if (state == Outbox::State::Sent)
        WatchOut(connection, false);
}

void Server::Break(Connection& connection)
{
    if (connection.broken)
        return;
    connection.broken = true;
    m_broken.emplace_back(connection.fd.Get(), connection.serial);
}

void Server::DropBroken()
{
    while (!m_broken.empty())
    {
        auto [fd, serial] = m_broken.back();
        m_broken.pop_back();
        auto it = m_connections.find(fd);
        if (it != m_connections.end() && it->second->serial == serial)
            Drop(*it->second); // which may break others
    }
}

bool Server::DropSilent(std::chrono::steady_clock::time_point now, bool oldest)
{
    bool dropped = false;
    while (!m_silent.empty())
    {
        auto [fd, serial] = m_silent.front();
        auto it = m_connections.find(fd);
        if (it == m_connections.end() || it->second->serial != serial || it->second->helloDone)
        {
            m_silent.pop_front(); // gone, or said hello
            continue;
        }
        if (!oldest && now - it->second->accepted < kHelloTime)
            break; // the rest came later
        m_silent.pop_front();
        Drop(*it->second);
        dropped = true;
        if (oldest)
            break; // one makes room
    }
    return dropped;
}

void Server::ServeFromLoop(const std::shared_ptr<Connection>& connection)
{
    auto got = m_inbox.Receive(connection->fd.Get(), &connection->receivedFds, false);
    if (got == Inbox::Got::Nothing)
        return;
    Serve(*connection, got, m_inbox.Message());
    // After its first requests, a thread of its own waits for the rest.
    if (++connection->loopRequests == kLoopRequests && connection->helloDone && !connection->dropped &&
        !connection->broken)
        Hire(connection);
}

void Server::Serve(Connection& connection, Inbox::Got got, std::string_view message)
{
    bool served = got == Inbox::Got::Message && Dispatch(connection, message);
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
    m_quota.Release(connection.quotaKey);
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
    // The connection goes, and leaves the epoll set; a thread that serves it wakes and lets go
    // of it, which closes its descriptor.
    connection.dropped = true;
    const int fd = connection.fd.Get();
    if (connection.watched != 0)
        epoll_ctl(m_epollFd.Get(), EPOLL_CTL_DEL, fd, nullptr);
    if (connection.threaded)
        shutdown(fd, SHUT_RDWR);
    m_connections.erase(fd); // may be its last reference
    if (m_connections.empty())
        Wake(); // the loop counts the linger from now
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
    if (connection.broken)
        return;
    // A reply no message can carry fails its call, not its caller's connection.
    if (reply.Data().size() > kMaxMessage)
        return AnswerStatus(connection, ERROR_NOT_ENOUGH_MEMORY);
    switch (connection.outbox.Send(connection.fd.Get(), reply.Data()))
    {
    case Outbox::State::Sent:
        return;
    case Outbox::State::Waiting:
        return WatchOut(connection, true);
    case Outbox::State::Broken:
        return Break(connection);
    }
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
    // A server that answers at the machine's socket goes on serving: another would take its
    // place, and the processes it serves would end with it.
    if (ConnectToMachine())
        return 0;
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
    UniqueFd listenFd = ListenAtMachine();
    char listened = listenFd ? 1 : 0;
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
    Server server(std::move(listenFd));
    return server.Run();
}

int StopMachineServer()
{
    UniqueFd connection = ConnectToMachine();
    if (!connection)
        return 0; // none runs
    Inbox inbox;
    bool asked = SendMessage(connection.Get(), Encode(StopServerRequest{}).Data());
    // The answer, then the end of the connection when the server has gone.
    uint32_t answer = ERROR_SUCCESS;
    for (bool first = true; asked && inbox.Receive(connection.Get()) == Inbox::Got::Message; first = false)
    {
        NoReply none;
        if (first)
            answer = DecodeReply(inbox.Message(), none);
    }
    connection.Reset();
    if (!asked)
    {
        std::fprintf(stderr, "winsim server: the machine server did not take the request to stop\n");
        return 1;
    }
    if (answer != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "winsim server: the machine server refused to stop: Windows error %u\n", answer);
        return 1;
    }
    return 0;
}
} // namespace winsim::server
