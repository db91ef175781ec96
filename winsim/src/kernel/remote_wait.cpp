// A wait over objects of this process and objects of the machine server together. The
// server waits for its objects on the thread's connection while this process's wait engine
// watches the rest; the wait ends with whichever side is satisfied first. When both were,
// the lower index is kept and the other side gives back what it took, so that a wait for any
// takes one object only. A wait for all takes the server's objects first, then this process's
// objects; when these do not follow in time, the server's are given back.
#include "core/fail.h"
#include "kernel/remote_wait.h"

#include "client/server_connection.h"
#include "kernel/remote_object.h"
#include "kernel/thread.h"
#include "kernel/wait.h"
#include "kernel/wake.h"

#include <errhandlingapi.h>
#include <synchapi.h>

#include <poll.h>

namespace winsim::kernel
{
namespace
{
struct Split
{
    std::vector<Waitable*> local;
    std::vector<DWORD> localIndex;
    std::vector<uint32_t> remote;
    std::vector<DWORD> remoteIndex;
    bool remoteMutexesOnly = true;
};

DWORD IndexOf(DWORD result)
{
    return result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0;
}

// The result renumbered to the caller's index.
DWORD Renumber(DWORD result, const std::vector<DWORD>& index)
{
    DWORD base = result >= WAIT_ABANDONED_0 ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    return base + index[IndexOf(result)];
}

// The server's side of a wait, on the thread's connection.
class ServerWait
{
public:
    explicit ServerWait(client::ServerConnection& connection) : m_connection(connection) {}

    // Sends the wait; `immediate` makes the server answer at once.
    bool Start(const std::vector<uint32_t>& handles, bool all, bool immediate)
    {
        m_pending = m_connection.Send(server::WaitRequest{handles, all, immediate});
        if (!m_pending)
            m_error = RPC_S_SERVER_UNAVAILABLE;
        return m_pending;
    }
    // Reads the answer when it has come (or `block`); true once answered.
    bool Poll(bool block)
    {
        if (!m_pending)
            return true;
        server::WaitReply reply;
        DWORD error = ERROR_SUCCESS;
        if (!m_connection.TryReceive(reply, block, error))
            return false;
        m_error = error;
        if (error == ERROR_SUCCESS)
            m_result = reply.result;
        m_pending = false;
        return true;
    }
    // Ends a wait still pending; its answer (satisfied after all, or WAIT_TIMEOUT) follows.
    void Cancel()
    {
        if (Poll(false))
            return;
        m_connection.Send(server::CancelWaitRequest{});
        Poll(true);
    }
    bool Satisfied() const { return m_error == ERROR_SUCCESS && m_result != WAIT_TIMEOUT; }
    DWORD Error() const { return m_error; }
    DWORD Result() const { return m_result; }

private:
    client::ServerConnection& m_connection;
    bool m_pending = false;
    DWORD m_error = ERROR_SUCCESS;
    DWORD m_result = WAIT_TIMEOUT;
};

void Undo(client::ServerConnection& connection, uint32_t handle)
{
    server::NoReply reply;
    connection.Call(server::UndoWaitRequest{handle}, reply);
}

DWORD WaitServerOnly(client::ServerConnection& connection, const Split& split, bool all, const clock::Deadline& deadline)
{
    bool immediate = clock::Passed(deadline);
    if (!immediate && split.remoteMutexesOnly)
    {
        // A mutex is mostly free when it is waited for: the server's answer at once is one
        // call, with no sleep beside the connection; only a mutex held by another thread goes
        // on to the kept wait below.
        server::WaitReply reply;
        if (DWORD error = connection.Call(server::WaitRequest{split.remote, all, true}, reply); error != ERROR_SUCCESS)
            return FailWith(error, WAIT_FAILED);
        if (reply.result != WAIT_TIMEOUT)
            return Renumber(reply.result, split.remoteIndex);
    }
    ServerWait wait(connection);
    if (!wait.Start(split.remote, all, immediate))
        return FailWith(wait.Error(), WAIT_FAILED);
    // The server's answer ends a wait for the server's objects alone, or its deadline, or a
    // TerminateThread (through the thread's wake signal), which cancels it as a time-out does.
    while (!(immediate && wait.Poll(true)))
    {
        bool woken = WakeSignal::Current().WaitUntil(deadline, connection.Fd());
        if (wait.Poll(false))
            break;
        if ((!woken && clock::Passed(deadline)) || TerminationRequested())
        {
            wait.Cancel();
            break;
        }
    }
    if (wait.Error() != ERROR_SUCCESS)
        return FailWith(wait.Error(), WAIT_FAILED);
    return wait.Satisfied() ? Renumber(wait.Result(), split.remoteIndex) : WAIT_TIMEOUT;
}

DWORD WaitAnyMixed(client::ServerConnection& connection, const Split& split, const clock::Deadline& deadline)
{
    std::unique_lock<std::mutex> lock(WaitLock());
    Waiter local(split.local, false, CurrentThreadId());
    if (local.TryRelease())
        return Renumber(local.Result(), split.localIndex);
    if (DWORD error = WakeSignal::Current().Ready(); error != ERROR_SUCCESS)
        return FailWith(error, WAIT_FAILED);
    local.Register();
    lock.unlock();

    ServerWait remote(connection);
    remote.Start(split.remote, false, false);
    for (;;)
    {
        if (remote.Poll(false))
            break;
        lock.lock();
        bool released = local.Released();
        lock.unlock();
        if (released || clock::Passed(deadline) || TerminationRequested())
            break;
        WakeSignal::Current().WaitUntil(deadline, connection.Fd());
    }
    remote.Cancel();
    lock.lock();
    local.Unregister();
    bool localWon = local.Released();
    lock.unlock();
    if (remote.Error() != ERROR_SUCCESS)
    {
        if (!localWon)
            return FailWith(remote.Error(), WAIT_FAILED);
        return Renumber(local.Result(), split.localIndex);
    }
    bool remoteWon = remote.Satisfied();
    if (localWon && remoteWon)
    {
        DWORD localAt = split.localIndex[IndexOf(local.Result())];
        DWORD remoteAt = split.remoteIndex[IndexOf(remote.Result())];
        if (localAt < remoteAt)
        {
            Undo(connection, split.remote[IndexOf(remote.Result())]);
            remoteWon = false;
        }
        else
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            split.local[IndexOf(local.Result())]->Untake(CurrentThreadId());
            localWon = false;
        }
    }
    if (localWon)
        return Renumber(local.Result(), split.localIndex);
    if (remoteWon)
        return Renumber(remote.Result(), split.remoteIndex);
    return WAIT_TIMEOUT;
}

DWORD WaitAllMixed(client::ServerConnection& connection, const Split& split, const clock::Deadline& deadline)
{
    DWORD remote = WaitServerOnly(connection, split, true, deadline);
    if (remote == WAIT_FAILED || remote == WAIT_TIMEOUT)
        return remote;
    DWORD local = WaitLocal(split.local, true, deadline);
    if (local == WAIT_TIMEOUT)
    {
        for (uint32_t handle : split.remote)
            Undo(connection, handle);
        return WAIT_TIMEOUT;
    }
    if (remote >= WAIT_ABANDONED_0)
        return remote;
    return local >= WAIT_ABANDONED_0 ? Renumber(local, split.localIndex) : WAIT_OBJECT_0;
}
} // namespace

DWORD WaitMixed(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, const clock::Deadline& deadline)
{
    Split split;
    for (DWORD i = 0; i < objects.size(); ++i)
    {
        if (uint32_t handle = objects[i]->ServerHandle())
        {
            split.remote.push_back(handle);
            split.remoteIndex.push_back(i);
            split.remoteMutexesOnly = split.remoteMutexesOnly && dynamic_cast<const RemoteMutex*>(objects[i].get());
        }
        else
        {
            split.local.push_back(objects[i].get());
            split.localIndex.push_back(i);
        }
    }
    if (TerminationRequested())
        return WAIT_TIMEOUT; // takes nothing for a thread about to end
    if (split.remote.empty())
        return WaitLocal(split.local, all, deadline);
    DWORD error = ERROR_SUCCESS;
    auto* connection = client::ServerConnection::ForThread(error);
    if (!connection)
        return FailWith(error, WAIT_FAILED);
    if (split.local.empty())
        return WaitServerOnly(*connection, split, all, deadline);
    return all ? WaitAllMixed(*connection, split, deadline) : WaitAnyMixed(*connection, split, deadline);
}
} // namespace winsim::kernel
