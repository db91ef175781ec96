// Mutexes: owned by one thread, recursive, abandoned when the owner thread or its process
// ends without releasing (the next thread to take it hears WAIT_ABANDONED).
#include "server/process_object.h"
#include "server/server.h"

#include <winerror.h>

#include <algorithm>

namespace winsim::server
{
// A held mutex is on its owner process's list while it is held, and only then: a release
// or an abandon takes it off, and so does its end when its last handle closes while held.
class MutexObject : public Object, public std::enable_shared_from_this<MutexObject>
{
public:
    MutexObject() : Object(Kind::Mutex) {}
    ~MutexObject() override
    {
        if (m_count > 0)
            Forget();
    }

    bool Signaled(const ThreadRef& thread) const override { return m_count == 0 || m_owner == thread; }

    bool Take(const ThreadRef& thread) override
    {
        if (m_count++ > 0)
            return false;
        m_owner = thread;
        thread.process->ownedMutexes.push_back(this);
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
        {
            Forget();
            m_owner = ThreadRef{};
        }
        return ERROR_SUCCESS;
    }

    // True when the mutex was the thread's (threadId 0: any thread of the process) and is
    // now abandoned; the caller takes it off the process's list.
    bool AbandonBy(uint32_t threadId)
    {
        if (threadId != 0 && m_owner.threadId != threadId)
            return false;
        m_count = 0;
        m_owner = ThreadRef{};
        m_abandoned = true;
        return true;
    }

private:
    // Takes the mutex off its owner's list; the latest take is looked at first, since
    // mutexes are mostly released in the reverse order of their takes.
    void Forget()
    {
        auto& owned = m_owner.process->ownedMutexes;
        auto it = std::find(owned.rbegin(), owned.rend(), this);
        if (it != owned.rend())
            owned.erase(std::next(it).base());
    }

    ThreadRef m_owner;
    uint32_t m_count = 0;
    bool m_abandoned = false;
};

// A process record goes after its end, which abandoned what it held; a mutex its thread took
// later (a late request of the ended process) is abandoned here, with no one to wake.
ProcessObject::~ProcessObject()
{
    for (auto* mutex : ownedMutexes)
        mutex->AbandonBy(0);
}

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
    // Every entry is held by a thread of the process; an end costs what it holds now.
    auto& owned = process.ownedMutexes;
    auto kept = std::stable_partition(owned.begin(), owned.end(),
                                      [threadId](MutexObject* mutex) { return !mutex->AbandonBy(threadId); });
    std::vector<std::shared_ptr<MutexObject>> abandoned;
    for (auto it = kept; it != owned.end(); ++it)
        abandoned.push_back((*it)->shared_from_this());
    owned.erase(kept, owned.end());
    for (auto& mutex : abandoned)
        WakeWaiters(*mutex);
}
} // namespace winsim::server
