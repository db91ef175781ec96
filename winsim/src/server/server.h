// The machine server: one per machine, started on demand by the machine's first process and
// ended a while after its last one leaves (HKLM\Software\WinSim "ServerLingerSeconds", 10 by
// default, 0 to end with the last process), on request (`winsim server --stop`), or when its
// machine's folder is removed. It holds what the machine's processes share live:
// named and unnamed mutexes, named events, the process table with exit codes, and the waits
// on them. A connection that has said hello has a thread of its own that waits for its
// requests; the loop (epoll) accepts connections and hears their hellos, takes the signals,
// sends what waits in the outboxes and keeps the time-outs. Whichever serves holds the server's
// lock, so that one request is served at a time; a wait that cannot be satisfied at once is kept
// and answered when it is.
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
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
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
    // The loop: the listening socket, the signals, the outboxes, the time-outs; the exit status.
    int Loop();
    // Connections.
    // Adds the descriptor to what the server waits for.
    bool Watch(int fd);
    // Sets what the loop waits for on the connection: its requests unless a thread serves it,
    // and, `out`, room to send. False when the host refused.
    bool Rewatch(Connection& connection, bool out);
    // Wakes the loop to look at what changed (an end to record, a request handed over, the last
    // connection gone).
    void Wake();
    // Gives a connection that has said hello to a thread, an idle one or a new one; without
    // one, the loop goes on serving it.
    void Hire(const std::shared_ptr<Connection>& connection);
    // The body of a thread: serves one connection at a time, each until it goes.
    void ServeConnections();
    // Serves the requests that threads handed over to the loop.
    void ServeHandedOver();
    // Ends the threads (the server ends).
    void StopThreads();
    // Watches the connection also for room to send (while its outbox holds replies), or not.
    void WatchOut(Connection& connection, bool out);
    void Accept();
    // Reads and serves a request of a connection that the loop serves.
    void ServeFromLoop(const std::shared_ptr<Connection>& connection);
    // Serves what was received (the descriptors in connection.receivedFds); drops the
    // connection when it was not a request that fits.
    void Serve(Connection& connection, Inbox::Got got, std::string_view message);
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
    // Who sent a request on the connection, for the rights it needs (server/caller_rights.h):
    // its process's record, else the record of the process at its other end; null for a
    // process of the host, which is not in the table.
    const ProcessIdentity* CallerOf(const Connection& c) const;
    void ReapChildren();

    UniqueFd m_listenFd;
    UniqueFd m_reserveFd; // given up at the descriptor limit to accept a connection and close it
    UniqueFd m_signalFd;
    UniqueFd m_epollFd; // waits for the listening socket, the signals and every connection
    uint64_t m_socketDevice = 0, m_socketInode = 0; // the socket file it listens at
    bool m_hadClient = false;
    bool m_stop = false;
    std::chrono::milliseconds m_linger{0}; // how long it stays up without a process
    UniqueFd m_wakeFd; // an eventfd that wakes the loop
    Inbox m_inbox;     // the loop's
    // Held by the thread that serves: one request of a connection, or one turn of the loop.
    // Everything below and every object is reached only under it.
    std::mutex m_lock;
    std::condition_variable m_hired;                    // a connection waits for a thread
    std::deque<std::shared_ptr<Connection>> m_unserved; // given to the threads, not taken yet
    size_t m_idleThreads = 0;
    std::vector<std::thread> m_threads;
    std::vector<std::shared_ptr<Connection>> m_handedOver; // requests for the loop to serve
    std::condition_variable m_servedByLoop;
    bool m_closing = false; // the server ends: the threads stop
    std::unordered_map<int, std::shared_ptr<Connection>> m_connections; // by descriptor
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
// the machine's processes end with it. The exit status: 1 when the server refused (a caller
// that is no administrator, server/caller_rights.h).
WINSIM_INTERNAL int StopMachineServer();
} // namespace winsim::server
