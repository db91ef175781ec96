// The machine server: one per machine, started on demand by the machine's first process and
// ended when its last one leaves. It holds what the machine's processes share live: named and
// unnamed mutexes, named events, the process table with exit codes, and the waits on them.
// One thread serves every connection in turn; a wait that cannot be satisfied at once is kept
// and answered when it is.
#pragma once

#include "server/objects.h"
#include "server/protocol.h"
#include <winnt.h>

#include "core/internal_export.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace winsim::server
{
class ProcessObject;

class Server
{
public:
    explicit Server(int listenFd);
    ~Server();
    // Serves until the last process of the machine has left; the exit status.
    int Run();

private:
    // Connections.
    void Accept();
    void Serve(Connection& connection);
    void Drop(Connection& connection);
    bool Dispatch(Connection& connection, Reader& request);
    bool IdleAndEnded();
    void Reply(Connection& connection, const Writer& reply);
    void Fail(Connection& connection, DWORD error);
    std::shared_ptr<Object> HandleOf(Connection& connection, uint32_t handle, Kind kind, DWORD& error);
    // The object of the kind behind the request's next field, a handle; null when there is
    // none, after answering the request with the error.
    std::shared_ptr<Object> Target(Connection& connection, Reader& in, Kind kind);

    // Waits (wait.cpp).
    void OnWait(Connection& c, Reader& in);
    void OnCancelWait(Connection& c, Reader& in);
    void OnUndoWait(Connection& c, Reader& in);
    void OnWaitingThreads(Connection& c, Reader& in);
    void OnThreadExit(Connection& c, Reader& in);
    // Releases the waits that the object's new state satisfies, oldest first.
    void WakeWaiters(Object& object);
    void FinishWait(PendingWait* wait, uint32_t result);
    void DropWait(Connection& c);

    // Names and handles (names.cpp).
    void OnQueryNamed(Connection& c, Reader& in);
    void OnOpenNamed(Connection& c, Reader& in);
    void OnClose(Connection& c, Reader& in);
    // Creates the object under the name, or answers with the existing one (ERROR_ALREADY_EXISTS).
    void CreateNamed(Connection& c, const std::u16string& name, std::string descriptor,
                     std::shared_ptr<Object> fresh);
    // The key of a name in the caller's namespaces; ERROR_SUCCESS or the error.
    DWORD NameKey(const Connection& c, const std::u16string& name, std::u16string& key) const;
    std::shared_ptr<Object> FindNamed(const std::u16string& key);
    // The object that a request's kind and name select; null after answering with the error.
    std::shared_ptr<Object> FindRequested(Connection& c, Reader& in);
    // Lets go of an object: a named one leaves the namespace with its last reference.
    void Release(std::shared_ptr<Object> object);

    // Mutexes (mutex.cpp).
    void OnCreateMutex(Connection& c, Reader& in);
    void OnReleaseMutex(Connection& c, Reader& in);
    // Abandons the mutexes that a thread (thread id 0: every thread) of the process owns.
    void AbandonMutexes(ProcessObject& process, uint32_t threadId);

    // Events (event.cpp).
    void OnCreateEvent(Connection& c, Reader& in);
    void OnSetEvent(Connection& c, Reader& in);
    void OnResetEvent(Connection& c, Reader& in);
    void OnPulseEvent(Connection& c, Reader& in);

    // Processes (process_table.cpp, process_spawn.cpp).
    void OnHelloProcess(Connection& c, Reader& in);
    void OnHelloThread(Connection& c, Reader& in);
    void OnCreateProcess(Connection& c, Reader& in);
    void OnOpenProcess(Connection& c, Reader& in);
    void OnProcessInfo(Connection& c, Reader& in);
    void OnExitCode(Connection& c, Reader& in);
    void OnTerminate(Connection& c, Reader& in);
    void OnReportExit(Connection& c, Reader& in);
    void OnSnapshot(Connection& c, Reader& in);
    // The process has ended (its connection closed, or it was reaped): its handles close, its
    // mutexes are abandoned, its waiters are released.
    void EndProcess(ProcessObject& process, uint32_t exitCode);
    std::shared_ptr<ProcessObject> TargetProcess(Connection& c, Reader& in);
    void ReapChildren();

    int m_listenFd;
    int m_signalFd = -1;
    bool m_hadClient = false;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::unordered_map<uint32_t, std::shared_ptr<ProcessObject>> m_processes; // running ones
    std::unordered_map<std::u16string, std::weak_ptr<Object>> m_names;
};

// `winsim server`: binds the machine's socket, detaches and serves. The exit status.
WINSIM_INTERNAL int RunMachineServer();
} // namespace winsim::server
