// A wait over objects of this process and objects of the machine server together. The
// server waits for its objects on the thread's connection while this process's wait engine
// watches the rest; the wait ends with whichever side is satisfied first. When both were,
// the lower index is kept and the other side gives back what it took, so that a wait for any
// takes one object only. A wait for all takes the server's objects first, then this process's
// objects; when these do not follow in time, the server's are given back.
#include "core/fail.h"
#include "kernel/remote_wait.h"

#include "client/server_connection.h"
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
using server::Code;
using server::Reader;
using server::Writer;

struct Split
{
    std::vector<Waitable*> local;
    std::vector<DWORD> localIndex;
    std::vector<uint32_t> remote;
    std::vector<DWORD> remoteIndex;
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

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// The server's side of a wait, on the thread's connection.
class ServerWait
{
public:
    explicit ServerWait(client::ServerConnection& connection) : m_connection(connection) {}

    // Sends the wait; `immediate` makes the server answer at once.
    bool Start(const std::vector<uint32_t>& handles, bool all, bool immediate)
    {
        Writer request(Code::Wait);
        request.U32(static_cast<uint32_t>(handles.size()));
        for (uint32_t h : handles)
            request.U32(h);
        request.U32(all ? 1 : 0).U32(immediate ? 1 : 0);
        m_pending = m_connection.Send(request);
        if (!m_pending)
            m_error = RPC_S_SERVER_UNAVAILABLE;
        return m_pending;
    }
    // Reads the answer when it has come (or `block`); true once answered.
    bool Poll(bool block)
    {
        if (!m_pending)
            return true;
        if (!block && !Readable(m_connection.Fd()))
            return false;
        Reader reply;
        if (!m_connection.Receive(reply))
            m_error = RPC_S_SERVER_UNAVAILABLE;
        else if ((m_error = reply.U32()) == ERROR_SUCCESS)
            m_result = reply.U32();
        m_pending = false;
        return true;
    }
    // Ends a wait still pending; its answer (satisfied after all, or WAIT_TIMEOUT) follows.
    void Cancel()
    {
        if (m_pending && !Readable(m_connection.Fd()))
            m_connection.Send(Writer(Code::CancelWait));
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
    Reader reply;
    DWORD error;
    connection.Call(Writer(Code::UndoWait).U32(handle), reply, error);
}

DWORD WaitServerOnly(client::ServerConnection& connection, const Split& split, bool all, const clock::Deadline& deadline)
{
    ServerWait wait(connection);
    if (!wait.Start(split.remote, all, clock::Passed(deadline)))
        return FailWith(wait.Error(), WAIT_FAILED);
    while (!wait.Poll(false))
    {
        if (!WakeSignal::Current().WaitUntil(deadline, connection.Fd()) && clock::Passed(deadline))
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
        if (released || clock::Passed(deadline))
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
        }
        else
        {
            split.local.push_back(objects[i].get());
            split.localIndex.push_back(i);
        }
    }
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
