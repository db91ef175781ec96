#include "KvComn_ThreadPool.h"

#include "KvComn_ThreadRaise.h"

namespace KvCommon::Thread
{
namespace
{
// Runs one clean-up step; what it raises is dropped so that the first failure is the one
// that reaches the caller.
template <class Step> void Quietly(Step step) noexcept
{
    try
    {
        step();
    }
    catch (KvCommon::Exception::Base* e)
    {
        delete e;
    }
    catch (...)
    {
    }
}
} // namespace

bool Pool::Initialize(const size_t& threads, const size_t& concurrency,
                      const AccessControl::SecurityAttributes& attributes, const int& priority)
{
    if (m_bInitialized)
        KVCOMN_THREAD_RAISE(ERROR_ALREADY_EXISTS);
    m_bStopping = false; // a pool stopped before may start again
    m_bWoken = false;
    CreateQueue(threads, concurrency);
    try
    {
        if (threads == 0)
            KVCOMN_THREAD_RAISE(ERROR_INVALID_PARAMETER);
        Create(threads, attributes, &Pool::WorkerThread, this);
        Resume(priority);
    }
    catch (...)
    {
        StopStartedWorkers();
        Quietly([this] { CloseQueue(); }); // a retry makes its own
        throw;
    }
    m_bInitialized = true;
    return true;
}

void Pool::StopStartedWorkers()
{
    CancelSuspended(); // threads never started could not take their stop packet
    Quietly([this] { WakeAll(); });
    Join();
    Close();
}

void Pool::WakeForStop()
{
    m_bStopping = true;
    if (m_bWoken)
        return;
    // Only a wake that went through counts: after one that failed, the next stop wakes again
    // rather than waiting for workers nobody woke.
    m_bWoken = WakeAll();
}

bool Pool::Uninitialize(const DWORD& timeout, const bool& pumpMessages)
{
    if (!m_bInitialized)
        KVCOMN_THREAD_RAISE(ERROR_FILE_NOT_FOUND);
    if (m_bWaiting)
        KVCOMN_THREAD_RAISE(ERROR_INVALID_FUNCTION);
    m_bWaiting = true;
    struct Waiting
    {
        bool& flag;
        ~Waiting() { flag = false; }
    } waiting{m_bWaiting};
    WakeForStop();
    Wait(timeout, pumpMessages);
    Close();
    CloseQueue();
    m_bInitialized = false;
    return true;
}

void Pool::StopWorkers() noexcept
{
    if (!m_bInitialized)
        return;
    Quietly([this] { WakeForStop(); });
    Quietly([this] { Wait(INFINITE, true); });
    Join(); // when the pumping wait failed
    Close();
    m_bInitialized = false;
}

unsigned WINAPI Pool::WorkerThread(void* pool)
{
    auto* self = static_cast<Pool*>(pool);
    try
    {
        while (self->WorkerStep())
        {
        }
    }
    catch (KvCommon::Exception::Base* e)
    {
        // The queue failed under the worker: it ends with the error.
        const DWORD code = e->GetCode();
        delete e;
        return code;
    }
    catch (...)
    {
        return ERROR_OPERATION_ABORTED; // what a step let out must not end the process
    }
    return 0;
}
} // namespace KvCommon::Thread
