// Threads of this process. A thread created suspended is only a record until its first
// resume starts it; a thread the layer did not create (the main thread, threads of the host's
// libraries) gets its record on first use. A thread's handle is signalled when it ends.
#pragma once

#include "kernel/waitable.h"

#include <pthread.h>

#include <memory>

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
    // TerminateThread: only a thread that has not started yet; false otherwise.
    bool TerminateUnstarted(DWORD exitCode);
    // STILL_ACTIVE until the thread ends.
    DWORD ExitCode() const;
    int Priority() const;
    void SetPriority(int priority);

    // Marks the thread ended with its exit code and releases its waiters.
    void End(DWORD exitCode);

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
};

// The calling thread's id and record (made on first use for threads the layer did not start).
DWORD CurrentThreadId();
std::shared_ptr<Thread> CurrentThreadObject();
// A thread of this process by id, or null (threads that have ended are forgotten).
std::shared_ptr<Thread> FindThread(DWORD id);
// Makes a thread record (suspended) and its handle; the thread starts now unless `suspended`.
// Null with the last error set on failure.
HANDLE CreateThreadHandle(Thread::Routine routine, void* argument, size_t stackSize, bool suspended, DWORD* id);
} // namespace winsim::kernel
