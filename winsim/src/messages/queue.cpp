#include "messages/queue.h"

#include "core/startup.h"
#include "kernel/thread.h"
#include "kernel/wait.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace winsim::messages
{
namespace
{
constexpr size_t kQueueLimit = 10000;

struct Queues
{
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> byThread;
};

Queues& TheQueues()
{
    static Queues* queues = new Queues; // outlives static destructors
    return *queues;
}

// Drops the thread's queue when the thread ends.
struct ThreadQueue
{
    std::shared_ptr<Queue> queue;
    DWORD threadId = 0;
    ~ThreadQueue()
    {
        if (!queue)
            return;
        auto& q = TheQueues();
        std::lock_guard<std::mutex> guard(q.lock);
        q.byThread.erase(threadId);
    }
};
thread_local ThreadQueue t_queue;

std::atomic<WindowDispatcher> g_dispatcher{nullptr};

bool Passes(const MSG& m, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
    {
        if (m.hwnd)
            return false;
    }
    else if (window && m.hwnd != window)
    {
        return false;
    }
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

DWORD TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}
} // namespace

DWORD Queue::Post(const MSG& message)
{
    std::lock_guard<std::mutex> guard(kernel::WaitLock());
    if (m_posted.size() >= kQueueLimit)
        return ERROR_NOT_ENOUGH_QUOTA;
    MSG m = message;
    m.time = TickCount();
    m_posted.push_back(m);
    m_newInput = true;
    WakeWaiters();
    return ERROR_SUCCESS;
}

void Queue::PostQuit(int exitCode)
{
    std::lock_guard<std::mutex> guard(kernel::WaitLock());
    m_quit = true;
    m_quitCode = exitCode;
    m_newInput = true;
    WakeWaiters();
}

bool Queue::Peek(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> guard(kernel::WaitLock());
    m_newInput = false;
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it)
    {
        if (!Passes(*it, window, filterMin, filterMax))
            continue;
        out = *it;
        if (remove)
            m_posted.erase(it);
        return true;
    }
    if (m_quit && m_posted.empty())
    {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(static_cast<LONG_PTR>(m_quitCode));
        out.time = TickCount();
        if (remove)
            m_quit = false;
        return true;
    }
    return false;
}

std::shared_ptr<Queue> CurrentQueue()
{
    if (!t_queue.queue)
    {
        auto queue = std::make_shared<Queue>();
        DWORD id = kernel::CurrentThreadId();
        {
            auto& q = TheQueues();
            std::lock_guard<std::mutex> guard(q.lock);
            q.byThread[id] = queue;
        }
        t_queue.threadId = id;
        t_queue.queue = std::move(queue);
    }
    return t_queue.queue;
}

std::shared_ptr<Queue> QueueOf(DWORD threadId)
{
    auto& q = TheQueues();
    std::lock_guard<std::mutex> guard(q.lock);
    auto it = q.byThread.find(threadId);
    return it == q.byThread.end() ? nullptr : it->second;
}

WINSIM_AT_START void SetWindowDispatcher(WindowDispatcher dispatcher)
{
    g_dispatcher.store(dispatcher);
}

WindowDispatcher GetWindowDispatcher()
{
    return g_dispatcher.load();
}
} // namespace winsim::messages
