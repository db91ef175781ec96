#include "RX_ThreadPool.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Exception.h"
#include "KvComn_SecurityAttributes.h"
#include "KvComn_SyncBase.h"
#include "RX_ResultCodes.h"

namespace Level = KvCommon::TraceLevel;

using RX::Interface::IThreadCommand;

namespace
{
using RX::Result::kEmptyArgument;
using RX::Result::kFailed;
using RX::Result::kInvalidState;
using RX::Result::kNotApplicable;
using RX::Result::kSuccess;

const DWORD kInfinite = INFINITE;

// Runs the operation's body: a thread-layer exception becomes the HRESULT_FROM_WIN32 form of
// its code (deleted once logged), any other exception 0x80040201, logged with the thread's
// last error.
template <class Body> HRESULT Guarded(const char16_t* operation, Body&& body)
{
    const std::u16string prefix = u"*** RX::Thread::Pool::" + std::u16string(operation) + u"() - ";
    try
    {
        return body();
    }
    catch (KvCommon::Thread::Exception* e)
    {
        const HRESULT hr = HRESULT_FROM_WIN32(e->GetCode());
        KVTRACE(Level::Failure,
                (prefix + u"KvCommon::Thread::Exception was caused on %s(%ld). [0x%08x],[0x%08x]").c_str(),
                e->GetFile().c_str(), e->GetLine(), hr, e->GetCode());
        delete e;
        return hr;
    }
    catch (...)
    {
        KVTRACE(Level::Failure, (prefix + u"Unknown Exception was caused. [0x%08x]").c_str(),
                ::GetLastError());
        return kFailed;
    }
}
} // namespace

namespace RX::Thread
{
Pool::~Pool()
{
    StopWorkers(); // none may run on while the port and the lock go
    FreeQueuedCommands(); // the port part closes the port
}

HRESULT Pool::Initialize(const size_t& threads, const size_t& concurrent, int priority)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Thread::Pool::Initialize()...");
    if (threads == 0 || concurrent == 0 || threads < concurrent)
    {
        KVTRACE(
            Level::Failure,
            u"*** RX::Thread::Pool::Initialize() - _nNumberOfThreads(%d) or _nNumberOfConcurrent(%d) were "
            u"invalid.",
            static_cast<int>(threads), static_cast<int>(concurrent));
        return kEmptyArgument;
    }
    const HRESULT hr =
        Guarded(u"Initialize",
                [&]
                {
                    KvCommon::AccessControl::SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Thread, false);
                    KvCommon::Thread::Pool::Initialize(threads, concurrent, attributes, priority);
                    return kSuccess;
                });
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Thread::Pool::Initialize()... [0x%08x]", hr);
    return hr;
}

HRESULT Pool::Uninitialize(const DWORD& timeout)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Thread::Pool::Uninitialize()...");
    const HRESULT hr = Guarded(u"Uninitialize",
                               [&]
                               {
                                   KvCommon::Thread::Pool::Uninitialize(timeout, true);
                                   return kSuccess;
                               });
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Thread::Pool::Uninitialize()... [0x%08x]", hr);
    return hr;
}

HRESULT Pool::SendQueueCommand(IThreadCommand* command)
{
    KVTRACE(Level::Detail, u"[Enter] RX::Thread::Pool::SendQueueCommand()...");
    if (HRESULT refused = Refusal(u"SendQueueCommand", command, kEmptyArgument))
        return refused;
    const HRESULT hr = Guarded(u"SendQueueCommand", [&] { return command->Invoke(); });
    KVTRACE(Level::Detail, u"[Leave] RX::Thread::Pool::SendQueueCommand()... [0x%08x]", hr);
    return hr;
}

HRESULT Pool::PostQueueCommand(IThreadCommand* command, const bool& clone)
{
    return PostQueueCommandEx(command, clone, false);
}

HRESULT Pool::PostQueueCommandEx(IThreadCommand* command, const bool& clone, const bool& divert)
{
    KVTRACE(Level::Detail, u"[Enter] RX::Thread::Pool::PostQueueCommandEx()...");
    // A null command gets the code of a failed clone: either way there is nothing to queue.
    if (HRESULT refused = Refusal(u"PostQueueCommandEx", command, kInvalidState))
        return refused;
    IThreadCommand* clonedCommand = nullptr;
    const HRESULT hr =
        Guarded(u"PostQueueCommandEx",
                [&]
                {
                    IThreadCommand* queued = clone ? (clonedCommand = command->Clone()) : command;
                    if (!queued)
                    {
                        KVTRACE(Level::Failure,
                                u"*** RX::Thread::Pool::PostQueueCommandEx() - pIThreadCommand was invalid.");
                        return kInvalidState;
                    }
                    return divert ? DivertCommand(queued) : Enqueue(queued);
                });
    // A clone that was not queued, nor taken by a diversion, is nobody's but the pool's.
    if (clonedCommand && (FAILED(hr) || hr == kNotApplicable))
        clonedCommand->Free();
    KVTRACE(Level::Detail, u"[Leave] RX::Thread::Pool::PostQueueCommandEx()... [0x%08x]", hr);
    return hr;
}

HRESULT Pool::PostQueueTask(RX::Interface::IThreadTask& task)
{
    KVTRACE(Level::Detail, u"[Enter] RX::Thread::Pool::PostQueueTask()...");
    if (HRESULT refused = Refusal(u"PostQueueTask", &task, kEmptyArgument))
        return refused;
    const HRESULT hr = Guarded(
        u"PostQueueTask",
        [&]
        {
            if (!task.OnStartTask())
            {
                KVTRACE(Level::Failure,
                        u"*** RX::Thread::Pool::PostQueueTask() - _rIThreadTask.OnStartTask() failed.");
                return kFailed;
            }
            task.Run(this);
            return kSuccess;
        });
    KVTRACE(Level::Detail, u"[Leave] RX::Thread::Pool::PostQueueTask()... [0x%08x]", hr);
    return hr;
}

HRESULT Pool::Refusal(const char16_t* operation, const void* argument, HRESULT nullArgument)
{
    const std::u16string prefix = u"*** RX::Thread::Pool::" + std::u16string(operation) + u"() - ";
    DWORD error = 0;
    if (!IsCreated(&error))
    {
        KVTRACE(Level::Failure, (prefix + u"IOCP was not created. [0x%08x]").c_str(), error);
        return kFailed;
    }
    if (IsStopping())
    {
        KVTRACE(Level::Failure, (prefix + u"Thread Pool is going to shutdown now.").c_str());
        return kFailed;
    }
    if (!argument)
    {
        KVTRACE(Level::Failure, (prefix + u"pIThreadCommand was invalid.").c_str());
        return nullArgument;
    }
    return S_OK;
}

bool Pool::PostCommand(IThreadCommand* command)
{
    if (!command)
    {
        // Key 0 is the stop packet: a null command would end a worker.
        KVTRACE(Level::Failure, u"*** RX::Thread::Pool::PostCommand() - pIThreadCommand was invalid.");
        return false;
    }
    KvCommon::Synchronize::SingleLock guard(&m_PostLock);
    if (IsStopping())
    {
        // Behind the stop packets it would never run.
        KVTRACE(Level::Failure, u"*** RX::Thread::Pool::PostCommand() - Thread Pool is going to shutdown now.");
        return false;
    }
    return Post(reinterpret_cast<ULONG_PTR>(command), 0, nullptr);
}

HRESULT Pool::Enqueue(IThreadCommand* command)
{
    // The checks made before the clone are made again under the lock: Uninitialize may have
    // begun since.
    KvCommon::Synchronize::SingleLock guard(&m_PostLock);
    if (HRESULT refused = Refusal(u"PostQueueCommandEx", command, kInvalidState))
        return refused;
    Post(reinterpret_cast<ULONG_PTR>(command), 0, nullptr);
    return kSuccess;
}

bool Pool::CreateQueue(const size_t& threads, const size_t& concurrency)
{
    return IOCompletionPort::Create(concurrency);
}

bool Pool::CloseQueue()
{
    KvCommon::Synchronize::SingleLock guard(&m_PostLock);
    FreeQueuedCommands();
    return IOCompletionPort::Close();
}

bool Pool::WakeAll()
{
    // Under the post lock, as every post: the stopping flag is set before this, so a post that
    // took the lock first lands ahead of the stop packets and runs, and one that takes it
    // after sees the flag and is refused.
    KvCommon::Synchronize::SingleLock guard(&m_PostLock);
    if (!IsCreated())
        return true;
    for (size_t i = 0; i < GetCount(); ++i)
        Post(0, 0, nullptr);
    return true;
}

bool Pool::WorkerStep()
{
    ULONG_PTR key = 0;
    GetQueuedCompletionStatus(&key, kInfinite, nullptr, nullptr);
    if (key == 0)
        return false;
    auto* command = reinterpret_cast<IThreadCommand*>(key);
    RX::Interface::IThreadTask* task = command->m_pIThreadTask;
    // What a command lets out is logged and ends neither the command's turn nor the worker:
    // the command is freed as after a run, and the worker takes the next one.
    Guarded(u"WorkerStep", [&] { return command->Invoke(); });
    Guarded(u"WorkerStep",
            [&]
            {
                command->Free();
                if (task)
                    task->OnCommandFinished(command);
                return kSuccess;
            });
    return true;
}

HRESULT Pool::DivertCommand(IThreadCommand* command)
{
    return kNotApplicable;
}

void Pool::FreeQueuedCommands()
{
    if (!IsCreated())
        return;
    try
    {
        for (;;)
        {
            ULONG_PTR key = 0;
            GetQueuedCompletionStatus(&key, 0, nullptr, nullptr);
            if (key != 0)
                reinterpret_cast<IThreadCommand*>(key)->Free();
        }
    }
    catch (KvCommon::Thread::Exception* e)
    {
        delete e; // 258: the queue is empty
    }
}
} // namespace RX::Thread
