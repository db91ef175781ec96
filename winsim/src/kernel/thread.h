// Threads of this process. A thread created suspended is only a record until its first
// resume starts it; a thread the layer did not create (the main thread, threads of the host's
// libraries) gets its record on first use. A thread's handle is signalled when it ends.
#pragma once

#include "kernel/waitable.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace winsim::kernel
{
class Thread : public Waitable, public std::enable_shared_from_this<Thread>
{
public:
    using Routine = DWORD (*)(void*);

    // A record for a thread that the layer starts later.
    Thread(Routine routine, void* argument, size_t stackSize);
    // The record of the calling thread, which runs already.
    Thread();

    const char* TypeName() const override { return "Thread"; }
    bool IsSignaled(DWORD) const override { return m_state == State::Ended; }

    DWORD Id() const { return m_id; }

    // ResumeThread: the previous suspend count; starts the thread when it reaches 0.
    // (DWORD)-1 with the error when the host thread cannot be created.
    DWORD Resume(DWORD& error);
    // TerminateThread: a thread that has not started yet ends at once and never runs; a
    // running one is asked to end with the code and woken out of the wait it is blocked in.
    void Terminate(DWORD exitCode);
    // STILL_ACTIVE until the thread ends.
    DWORD ExitCode() const;
    int Priority() const;
    void SetPriority(int priority);

    // Marks the thread ended with its exit code (the one TerminateThread gave, if it was
    // asked to end) and releases its waiters.
    void End(DWORD exitCode);

    // Whether TerminateThread asked the thread to end.
    bool Terminating() const { return m_terminating.load(std::memory_order_acquire); }

private:
    enum class State
    {
        Suspended,
        Running,
        Ended
    };
    static void* Start(void* self);

    DWORD m_id;
    Routine m_routine = nullptr;
    void* m_argument = nullptr;
    size_t m_stackSize = 0;
    // Guarded by the wait lock.
    State m_state;
    DWORD m_suspendCount = 0;
    DWORD m_exitCode = 0;
    int m_priority = 0;
    std::shared_ptr<Thread> m_self; // keeps a running thread's record alive until it ends
    std::atomic<bool> m_terminating{false};
    DWORD m_terminateCode = 0; // guarded by the wait lock

    friend class TerminationWake;
    std::mutex m_wakeLock;       // guards m_wake, and orders a termination with the wait it ends
    void (*m_wake)(void*) = nullptr;
    void* m_wakeArgument = nullptr;
};

// While one lives, a TerminateThread of the calling thread runs `wake` (under a lock of the
// thread's own; it must not wait) to end the wait the thread blocks in; the thread's wake
// signal is woken this way, a completion port's condition by its own.
class TerminationWake
{
public:
    TerminationWake(void (*wake)(void*), void* argument);
    ~TerminationWake();
    TerminationWake(const TerminationWake&) = delete;
    TerminationWake& operator=(const TerminationWake&) = delete;

private:
    std::shared_ptr<Thread> m_thread;
};

// True once TerminateThread asked the calling thread to end: every wait then returns at once,
// without taking anything, to the wait function, which ends the thread there.
bool TerminationRequested();
// Ends the calling thread when TerminateThread asked it to: what it owns on the machine server
// is abandoned, its handle is signalled with the code, and the call never returns (the host
// thread is parked for the rest of the process, its stack kept). Returns when not asked.
void EndIfTerminated();

// The calling thread's id and record (made on first use for threads the layer did not start).
DWORD CurrentThreadId();
std::shared_ptr<Thread> CurrentThreadObject();
// A thread of this process by id, or null (threads that have ended are forgotten).
std::shared_ptr<Thread> FindThread(DWORD id);
// Makes a thread record (suspended) and its handle; the thread starts now unless `suspended`.
// Null with the last error set on failure.
HANDLE CreateThreadHandle(Thread::Routine routine, void* argument, size_t stackSize, bool suspended, DWORD* id);
} // namespace winsim::kernel
