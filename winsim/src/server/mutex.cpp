// Mutexes: owned by one thread, recursive, abandoned when the owner thread or its process
// ends without releasing (the next thread to take it hears WAIT_ABANDONED).
#include "server/process_object.h"
#include "server/server.h"

#include <winerror.h>

namespace winsim::server
{
class MutexObject : public Object, public std::enable_shared_from_this<MutexObject>
{
public:
    MutexObject() : Object(Kind::Mutex) {}

    bool Signaled(const ThreadRef& thread) const override { return m_count == 0 || m_owner == thread; }

    bool Take(const ThreadRef& thread) override
    {
        if (m_count++ > 0)
            return false;
        m_owner = thread;
        thread.process->ownedMutexes.push_back(weak_from_this());
        bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }

    void Untake(const ThreadRef& thread) override { Release(thread); }

    // ReleaseMutex: ERROR_NOT_OWNER unless the thread owns it.
    DWORD Release(const ThreadRef& thread)
    {
        if (m_count == 0 || !(m_owner == thread))
            return ERROR_NOT_OWNER;
        if (--m_count == 0)
            m_owner = ThreadRef{};
        return ERROR_SUCCESS;
    }

    // True while a thread of the process holds the mutex.
    bool OwnedBy(const ProcessObject* process) const { return m_count > 0 && m_owner.process == process; }

    // True when the mutex was the thread's (threadId 0: any thread of the process) and is
    // now abandoned.
    bool AbandonBy(const ProcessObject* process, uint32_t threadId)
    {
        if (m_count == 0 || m_owner.process != process || (threadId != 0 && m_owner.threadId != threadId))
            return false;
        m_count = 0;
        m_owner = ThreadRef{};
        m_abandoned = true;
        return true;
    }

private:
    ThreadRef m_owner;
    uint32_t m_count = 0;
    bool m_abandoned = false;
};

// CreateMutex: a new mutex (owned by the caller when asked), or the existing one of the name.
void Server::On(Connection& c, const CreateMutexRequest& request)
{
    auto mutex = std::make_shared<MutexObject>();
    if (request.initialOwner)
        mutex->Take(c.Thread());
    CreateNamed(c, request.name, request.descriptor, std::move(mutex));
}

// ReleaseMutex: one level of the caller's ownership.
void Server::On(Connection& c, const ReleaseMutexRequest& request)
{
    auto object = Target(c, request.handle, Kind::Mutex);
    if (!object)
        return;
    auto& mutex = static_cast<MutexObject&>(*object);
    DWORD error = mutex.Release(c.Thread());
    if (error == ERROR_SUCCESS && mutex.Signaled(ThreadRef{}))
        WakeWaiters(mutex);
    AnswerStatus(c, error);
}

// ThreadExit: the calling thread ends; what it owns is abandoned before the thread is seen gone.
void Server::On(Connection& c, const ThreadExitRequest&)
{
    if (c.threadId != 0)
        AbandonMutexes(*c.process, c.threadId);
    if (c.isProcess)
        c.threadId = 0; // the process connection outlives the thread that shared it
    AnswerStatus(c, ERROR_SUCCESS);
}

void Server::AbandonMutexes(ProcessObject& process, uint32_t threadId)
{
    std::vector<std::shared_ptr<MutexObject>> abandoned;
    auto& owned = process.ownedMutexes;
    for (auto it = owned.begin(); it != owned.end();)
    {
        auto mutex = it->lock();
        bool held = mutex && mutex->OwnedBy(&process);
        if (held && mutex->AbandonBy(&process, threadId))
        {
            abandoned.push_back(mutex);
            held = false;
        }
        if (held)
            ++it; // another thread's, still held
        else
            it = owned.erase(it);
    }
    for (auto& mutex : abandoned)
        WakeWaiters(*mutex);
}
} // namespace winsim::server
