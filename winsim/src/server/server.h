// The machine server: one per machine, started on demand by the machine's first process and
// ended a while after its last one leaves (HKLM\Software\WinSim "ServerLingerSeconds", 10 by
// default, 0 to end with the last process), on request (`winsim server --stop`), or when its
// machine's folder is removed. It holds what the machine's processes share live:
// named and unnamed mutexes, named events, the process table with exit codes, and the waits
// on them. One thread serves the connections that are ready (epoll), one message each in turn;
// a wait that cannot be satisfied at once is kept and answered when it is.
//
// No client stalls it: a reply its peer does not take waits in the connection's outbox, and a
// peer over the outbox's bound is dropped; a reply larger than a message fails its call with
// ERROR_NOT_ENOUGH_MEMORY and keeps the connection; a connection that has not said hello within a few
// seconds is closed, and near the descriptor limit the oldest of those goes to let a new one
// in; out of descriptors, a new connection is closed at once. No user's processes hold more
// than their share of the connections (server/quota.h).
// SIGTERM and SIGINT end it as `winsim server --stop` does.
#pragma once

#include "server/objects.h"
#include "server/protocol.h"
#include "server/quota.h"
#include "server/requests.h"
#include <winnt.h>

#include "core/internal_export.h"
#include "core/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace winsim::server
{
class ProcessObject;

class Server
{
public:
    explicit Server(UniqueFd listenFd);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    // Serves until the machine has had no process for the linger time; the exit status.
    int Run();

    // The handlers, one per request of the list (requests.h). Each answers the request, now
    // or (a wait) later.
#define WINSIM_REQUEST_HANDLER(name) void On(Connection& c, const name##Request& request);
    WINSIM_SERVER_REQUESTS(WINSIM_REQUEST_HANDLER)
#undef WINSIM_REQUEST_HANDLER

private:
    // Connections.
    // Adds the descriptor to what the server waits for.
    bool Watch(int fd);
    // Watches the connection also for room to send (while its outbox holds replies), or not.
    void WatchOut(Connection& connection, bool out);
    void Accept();
    void Serve(Connection& connection);
    // Sends what waits in the connection's outbox.
    void Flush(Connection& connection);
    void Drop(Connection& connection);
    // Marks the connection to be dropped by DropBroken (a reply to it may be sent while a
    // request of another connection is served, which must not lose its own).
    void Break(Connection& connection);
    void DropBroken();
    // Closes every connection that has not said hello within the time; with `oldest`, only the
    // oldest of them, at any age (at the descriptor limit). False when none was closed.
    bool DropSilent(std::chrono::steady_clock::time_point now, bool oldest = false);
    // Reads the signals: SIGCHLD reaps, SIGTERM and SIGINT stop the server.
    void TakeSignals();
    // False when the message is not a request that fits its layout, or not one allowed here.
    bool Dispatch(Connection& connection, std::string_view message);
    template <class Request> bool Handle(Connection& connection, Reader& in);
    // Ends the server when no process is connecting: true once its socket is gone.
    bool EndIfIdle();
    // True while the machine's socket is the one this server listens at (a server removes only
    // its own).
    bool SocketIsOwn() const;
    template <class Reply> void Answer(Connection& connection, DWORD error, const Reply& reply)
    {
        Send(connection, EncodeReply(error, reply));
    }
    // Answers with the error code alone.
    void AnswerStatus(Connection& connection, DWORD error);
    void Send(Connection& connection, const Writer& reply);
    // The object of the kind behind the caller's handle; null when there is none, after
    // answering the request with ERROR_INVALID_HANDLE.
    std::shared_ptr<Object> Target(Connection& connection, uint32_t handle, Kind kind);
    // Any object behind the caller's handle, as Target.
    std::shared_ptr<Object> AnyTarget(Connection& connection, uint32_t handle);

    // Waits (wait.cpp).
    // Releases the waits that the object's new state satisfies, oldest first.
    void WakeWaiters(Object& object);
    void FinishWait(PendingWait* wait, uint32_t result);
    void DropWait(Connection& c);

    // Names and handles (names.cpp).
    // Creates the object under the name, or answers with the existing one (ERROR_ALREADY_EXISTS).
    void CreateNamed(Connection& c, const std::u16string& name, std::string descriptor,
                     std::shared_ptr<Object> fresh);
    // The key of a name in the caller's namespaces; ERROR_SUCCESS or the error.
    DWORD NameKey(const Connection& c, const std::u16string& name, std::u16string& key) const;
    std::shared_ptr<Object> FindNamed(const std::u16string& key);
    // Lets go of an object: a named one leaves the namespace with its last reference.
    void Release(std::shared_ptr<Object> object);

    // Mutexes (mutex.cpp).
    // Abandons the mutexes that a thread (thread id 0: every thread) of the process owns.
    void AbandonMutexes(ProcessObject& process, uint32_t threadId);

    // Processes (process_table.cpp, process_spawn.cpp).
    // The process has ended (its connection closed, or it was reaped): its handles close, its
    // mutexes are abandoned, its waiters are released; for a service's process, once its
    // service's status has taken the exit code.
    void EndProcess(ProcessObject& process, uint32_t exitCode);
    void FinishEnd(ProcessObject& process, uint32_t exitCode);
    // Hands the ended service processes to the services' recorder; those it has taken end.
    void RecordServiceExits();
    std::shared_ptr<ProcessObject> TargetProcess(Connection& c, uint32_t handle);
    void ReapChildren();

    UniqueFd m_listenFd;
    UniqueFd m_reserveFd; // given up at the descriptor limit to accept a connection and close it
    UniqueFd m_signalFd;
    UniqueFd m_epollFd; // waits for the listening socket, the signals and every connection
    uint64_t m_socketDevice = 0, m_socketInode = 0; // the socket file it listens at
    bool m_hadClient = false;
    bool m_stop = false;
    std::chrono::milliseconds m_linger{0}; // how long it stays up without a process
    Inbox m_inbox;
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections; // by descriptor
    size_t m_maxConnections = SIZE_MAX; // below the descriptor limit
    ConnectionQuota m_quota;            // each user's share of them
    uint64_t m_serials = 0;
    std::deque<std::pair<int, uint64_t>> m_silent; // connections yet to say hello, oldest first
    std::vector<std::pair<int, uint64_t>> m_broken; // connections to drop at the end of the turn
    std::unordered_map<uint32_t, std::shared_ptr<ProcessObject>> m_processes; // running ones
    std::vector<std::shared_ptr<ProcessObject>> m_ending; // service processes waiting for their record
    std::unordered_map<std::u16string, std::weak_ptr<Object>> m_names;
};

// `winsim server`: binds the machine's socket, detaches and serves (nothing, with success, when
// a server answers there already). The exit status.
WINSIM_INTERNAL int RunMachineServer();
// `winsim server --stop`: ends the machine's server, if one runs, and returns once it has gone;
// the machine's processes end with it. The exit status.
WINSIM_INTERNAL int StopMachineServer();
} // namespace winsim::server
