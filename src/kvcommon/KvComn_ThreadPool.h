// An abstract worker pool over a thread set: a subclass supplies the queue through four
// operations; the pool owns the order in which the workers start and stop. Every failure
// raises a KvCommon::Thread::Exception with a Windows error code.
#pragma once

#include "KvComn_ThreadBaseEx.h"

#include <atomic>

namespace KvCommon::Thread
{
class Pool : public BaseEx
{
public:
    Pool() = default;
    // The subclass that owns the queue calls StopWorkers in its own destructor first.
    ~Pool() override = default;

    // Creates the queue, then the workers, suspended, then gives them the priority and starts
    // them. When starting fails, the workers that run are stopped, the queue is closed and the
    // failure raised: nothing is left that a retry would trip over.
    bool Initialize(const size_t& threads, const size_t& concurrency, const AccessControl::SecurityAttributes& attributes,
                    const int& priority);
    // Wakes every worker, waits for them, closes their handles and the queue. A failure
    // leaves the pool initialised and stopping, with its threads and queue open: a later call
    // waits again (waking nobody twice) and can complete the stop. Raises 1 while another
    // call still waits (one that the waiting call's message pump dispatched).
    bool Uninitialize(const DWORD& timeout, const bool& pumpMessages);

    bool IsInitialized() const { return m_bInitialized; }
    bool IsStopping() const { return m_bStopping; }

    // The start routine of every worker; its argument is the pool.
    static unsigned WINAPI WorkerThread(void* pool);

protected:
    virtual bool CreateQueue(const size_t& threads, const size_t& concurrency) = 0;
    virtual bool CloseQueue() = 0;
    // One step of a worker; false ends the calling worker.
    virtual bool WorkerStep() = 0;
    // Makes every worker's current or next WorkerStep return false.
    virtual bool WakeAll() = 0;

    // For the destructor of the subclass that owns the queue, before it takes the queue down:
    // workers that still run (the pool was never stopped, or its stop timed out) are woken and
    // waited for without a time-out, so that none outlives what it uses.
    void StopWorkers() noexcept;

private:
    // After a failed start: stops what was started, waits for it and forgets the threads; lets
    // nothing out, so that no worker outlives a failed start.
    void StopStartedWorkers();

    // Wakes the workers once per stop: sets the stopping flag, then WakeAll.
    void WakeForStop();

    // Read by the workers and by callers on any thread.
    std::atomic<bool> m_bInitialized{false};
    std::atomic<bool> m_bStopping{false};
    // Changed by the owner's thread only.
    bool m_bWoken = false;   // this stop's WakeAll went through
    bool m_bWaiting = false; // an Uninitialize waits for the workers
};
} // namespace KvCommon::Thread
