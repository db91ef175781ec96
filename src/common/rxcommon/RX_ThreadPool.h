// The task thread pool: runs commands at once on the caller's thread, or queues them to
// worker threads through an I/O completion port whose packets carry the command as their key
// (key 0 is the stop packet that ends the worker taking it).
//
// Ownership of a command:
// - SendQueueCommand: the caller keeps it.
// - Posted with clone: the caller keeps its own command in every case; the clone belongs to
//   the pool, which frees it after it ran, or at once when it was not queued.
// - Posted without clone: once queued (0x00040200) it belongs to the pool, whose worker frees
//   it after it ran; any other result leaves it with the caller.
// - Commands still queued when the pool closes its port are freed then. Posts, the stop
//   packets and the close take one lock, so a post that is accepted lands before the stop
//   packets and runs.
#pragma once

#include "KvComn_CriticalSection.h"
#include "KvComn_ThreadIocp.h"
#include "KvComn_ThreadPool.h"
#include "RX_ThreadInterface.h"

#include <windows.h>

namespace RX::Thread
{
class Pool : public KvCommon::Thread::Pool,
             public KvCommon::Thread::IOCompletionPort,
             public RX::Interface::IThreadPool,
             public RX::Interface::IThreadTaskCallBack
{
public:
    Pool() = default;
    // The owner calls Uninitialize first; workers that still run then (never stopped, or a
    // stop that timed out) are stopped and waited for. Frees what is still queued and closes
    // the port.
    ~Pool() override;

    // Creates the port and starts the workers: 0x80040204 unless both counts are non-zero and
    // there are at least as many threads as may run at once.
    HRESULT Initialize(const size_t& threads, const size_t& concurrent, int priority);
    // Stops the workers (every command queued before runs first) and closes the port, pumping
    // the calling thread's window messages while it waits.
    HRESULT Uninitialize(const DWORD& timeout);

    HRESULT SendQueueCommand(RX::Interface::IThreadCommand* command) override;
    HRESULT PostQueueCommand(RX::Interface::IThreadCommand* command, const bool& clone) override;
    // With divert, the command goes to DivertCommand instead of the queue.
    HRESULT PostQueueCommandEx(RX::Interface::IThreadCommand* command, const bool& clone,
                               const bool& divert) override;
    // Starts the task, which posts its commands through PostCommand; what the task raises
    // becomes the result.
    HRESULT PostQueueTask(RX::Interface::IThreadTask& task) override;
    // Posts a started task's command as it is; a failed post raises. false (logged) for a null
    // command, or once the pool is stopping: the command stays the task's.
    bool PostCommand(RX::Interface::IThreadCommand* command) override;

protected:
    bool CreateQueue(const size_t& threads, const size_t& concurrency) override;
    bool CloseQueue() override;
    bool WorkerStep() override;
    bool WakeAll() override;
    // Takes a command instead of the queue. This pool takes none: 0x00040203, and the
    // command stays with whoever posted it.
    virtual HRESULT DivertCommand(RX::Interface::IThreadCommand* command);

private:
    // The refusals before any work, each logged: 0x80040201 without a port or while stopping,
    // `nullArgument` without a command; 0 when the operation may go on.
    HRESULT Refusal(const char16_t* operation, const void* argument, HRESULT nullArgument);
    // Queues a command unless the pool is stopping or its port closed (then refused as above).
    HRESULT Enqueue(RX::Interface::IThreadCommand* command);
    // Frees every command still queued; stop packets are dropped.
    void FreeQueuedCommands();

    // Held by every post, by WakeAll and by CloseQueue: a post runs wholly before the stop
    // packets are posted, or after, when it finds the pool stopping; and wholly before the
    // queue is drained and closed, or after, when it finds no port.
    KvCommon::Synchronize::CriticalSection m_PostLock;
};
} // namespace RX::Thread
