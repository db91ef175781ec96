#include "kernel/thread.h"

#include "client/server_connection.h"
#include "kernel/process_object.h"
#include "kernel/wait.h"

#include <errhandlingapi.h>
#include <handleapi.h>
#include <processthreadsapi.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

namespace winsim::kernel
{
namespace
{
// Thread ids are multiples of 4, as on Windows, unique within the process.
DWORD NewThreadId()
{
    static std::atomic<DWORD> next{4};
    return next.fetch_add(4);
}

struct Registry
{
    std::mutex lock;
    std::unordered_map<DWORD, std::weak_ptr<Thread>> threads;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // outlives static destructors
    return *registry;
}

void Remember(const std::shared_ptr<Thread>& thread)
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.threads[thread->Id()] = thread;
}

void Forget(DWORD id)
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.threads.erase(id);
}

// The calling thread's record; a thread the layer did not start ends (exit code 0) when its
// thread-local storage goes.
struct CurrentRecord
{
    std::shared_ptr<Thread> thread;
    ~CurrentRecord()
    {
        if (thread)
            thread->End(0);
    }
};
thread_local CurrentRecord t_current;
thread_local DWORD t_id = 0;

// GetCurrentThread and GetCurrentProcess stand for these objects wherever a handle is looked up.
std::shared_ptr<KernelObject> ResolvePseudo(HANDLE pseudo)
{
    if (pseudo == handles::CurrentThreadPseudo())
        return CurrentThreadObject();
    return CurrentProcessObject();
}
const bool g_pseudoHandles = (handles::SetPseudoResolver(&ResolvePseudo), true);
} // namespace

Thread::Thread(Routine routine, void* argument, size_t stackSize)
    : m_id(NewThreadId()), m_routine(routine), m_argument(argument), m_stackSize(stackSize), m_state(State::Suspended),
      m_suspendCount(1)
{
}

Thread::Thread() : m_id(NewThreadId()), m_state(State::Running)
{
}

DWORD Thread::Resume(DWORD& error)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    if (m_state != State::Suspended || m_suspendCount == 0 || Terminating())
        return 0;
    DWORD previous = m_suspendCount--;
    if (m_suspendCount > 0)
        return previous;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    constexpr size_t kMinimumStack = 1u << 20;
    if (m_stackSize > kMinimumStack)
        pthread_attr_setstacksize(&attr, m_stackSize);
    m_self = shared_from_this();
    m_state = State::Running;
    pthread_t host;
    int rc = pthread_create(&host, &attr, &Thread::Start, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        m_self.reset();
        m_state = State::Suspended;
        m_suspendCount = previous;
        error = ERROR_NOT_ENOUGH_MEMORY;
        return static_cast<DWORD>(-1);
    }
    return previous;
}

void* Thread::Start(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    std::shared_ptr<Thread> record;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        record = thread->m_self;
    }
    t_id = record->m_id;
    t_current.thread = record;
    DWORD code = record->m_routine(record->m_argument);
    client::EndThreadConnection(); // what the thread owns is abandoned before it is seen ended
    record->End(code);
    return nullptr;
}

void Thread::Terminate(DWORD exitCode)
{
    bool unstarted = false;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (m_state == State::Ended || Terminating())
            return;
        m_terminateCode = exitCode;
        m_terminating.store(true, std::memory_order_release);
        unstarted = m_state == State::Suspended;
    }
    if (unstarted)
    {
        End(exitCode);
        return;
    }
    std::lock_guard<std::mutex> guard(m_wakeLock);
    if (m_wake)
        m_wake(m_wakeArgument);
}

void Thread::End(DWORD exitCode)
{
    std::shared_ptr<Thread> self; // released outside the lock
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (m_state == State::Ended)
            return;
        m_state = State::Ended;
        m_exitCode = Terminating() ? m_terminateCode : exitCode;
        WakeWaiters();
        self = std::move(m_self);
    }
    Forget(m_id);
}

DWORD Thread::ExitCode() const
{
    std::lock_guard<std::mutex> guard(WaitLock());
    return m_state == State::Ended ? m_exitCode : STILL_ACTIVE;
}

int Thread::Priority() const
{
    std::lock_guard<std::mutex> guard(WaitLock());
    return m_priority;
}

void Thread::SetPriority(int priority)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    m_priority = priority;
}

TerminationWake::TerminationWake(void (*wake)(void*), void* argument) : m_thread(CurrentThreadObject())
{
    std::lock_guard<std::mutex> guard(m_thread->m_wakeLock);
    m_thread->m_wake = wake;
    m_thread->m_wakeArgument = argument;
}

TerminationWake::~TerminationWake()
{
    std::lock_guard<std::mutex> guard(m_thread->m_wakeLock);
    m_thread->m_wake = nullptr;
    m_thread->m_wakeArgument = nullptr;
}

bool TerminationRequested()
{
    return t_current.thread && t_current.thread->Terminating();
}

void EndIfTerminated()
{
    if (!TerminationRequested())
        return;
    client::EndThreadConnection(); // what the thread owns is abandoned before it is seen ended
    t_current.thread->End(0);
    // The thread runs no more code of its own: it stays parked until the process ends.
    for (;;)
        pause();
}

DWORD CurrentThreadId()
{
    if (t_id == 0)
        CurrentThreadObject();
    return t_id;
}

std::shared_ptr<Thread> CurrentThreadObject()
{
    if (!t_current.thread)
    {
        t_current.thread = std::make_shared<Thread>();
        t_id = t_current.thread->Id();
        Remember(t_current.thread);
    }
    return t_current.thread;
}

std::shared_ptr<Thread> FindThread(DWORD id)
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.threads.find(id);
    return it == r.threads.end() ? nullptr : it->second.lock();
}

HANDLE CreateThreadHandle(Thread::Routine routine, void* argument, size_t stackSize, bool suspended, DWORD* id)
{
    auto thread = std::make_shared<Thread>(routine, argument, stackSize);
    Remember(thread);
    if (!suspended)
    {
        DWORD error = 0;
        if (thread->Resume(error) == static_cast<DWORD>(-1))
        {
            Forget(thread->Id());
            SetLastError(error);
            return nullptr;
        }
    }
    if (id)
        *id = thread->Id();
    return handles::Insert(thread, THREAD_ALL_ACCESS);
}
} // namespace winsim::kernel
