// Waits on the server's objects. A wait is tested when it arrives; one that cannot be
// satisfied stays registered with its objects, and every change that may signal an object
// tries its waits again, oldest first, taking the objects for the first that fits. That the
// objects are taken at the moment of the change is what lets PulseEvent release only the
// threads waiting then.
#include "server/process_object.h"
#include "server/server.h"

#include <synchapi.h>
#include <winerror.h>

#include <algorithm>
#include <optional>

namespace winsim::server
{
namespace
{
// The wait's result when it is satisfied now (taking its objects), else none.
std::optional<uint32_t> TrySatisfy(PendingWait& wait)
{
    auto& objects = wait.objects;
    if (wait.all)
    {
        for (auto& object : objects)
            if (!object->Signaled(wait.thread))
                return std::nullopt;
        std::optional<uint32_t> abandoned;
        for (uint32_t i = 0; i < objects.size(); ++i)
            if (objects[i]->Take(wait.thread) && !abandoned)
                abandoned = i;
        return abandoned ? WAIT_ABANDONED_0 + *abandoned : WAIT_OBJECT_0;
    }
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        if (objects[i]->Signaled(wait.thread))
            return objects[i]->Take(wait.thread) ? WAIT_ABANDONED_0 + i : WAIT_OBJECT_0 + i;
    }
    return std::nullopt;
}

void Unregister(PendingWait* wait)
{
    for (auto& object : wait->objects)
    {
        auto& list = object->waiters;
        list.erase(std::remove(list.begin(), list.end(), wait), list.end());
    }
}
} // namespace

// Wait: tests the objects and answers now, or keeps the wait until they are signalled.
void Server::OnWait(Connection& c, Reader& in)
{
    uint32_t count = in.U32();
    if (!in.Ok() || count == 0 || count > MAXIMUM_WAIT_OBJECTS || c.wait)
        return Fail(c, ERROR_INVALID_PARAMETER);
    auto wait = std::make_unique<PendingWait>();
    wait->connection = &c;
    wait->thread = c.Thread();
    bool valid = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto object = c.process->handles.Get(in.U32());
        valid = valid && object != nullptr;
        wait->objects.push_back(std::move(object));
    }
    wait->all = in.U32() != 0;
    bool immediate = in.U32() != 0;
    if (!in.Ok())
        return;
    if (!valid)
        return Fail(c, ERROR_INVALID_HANDLE);
    if (auto result = TrySatisfy(*wait))
        return Reply(c, Writer(ERROR_SUCCESS).U32(*result));
    if (immediate)
        return Reply(c, Writer(ERROR_SUCCESS).U32(WAIT_TIMEOUT));
    for (auto& object : wait->objects)
        object->waiters.push_back(wait.get());
    c.wait = wait.release();
}

// CancelWait: ends the thread's pending wait with WAIT_TIMEOUT (nothing when it has ended).
void Server::OnCancelWait(Connection& c, Reader&)
{
    if (c.wait)
        FinishWait(c.wait, WAIT_TIMEOUT);
}

// UndoWait: gives back what a satisfied wait took from one object.
void Server::OnUndoWait(Connection& c, Reader& in)
{
    auto object = c.process->handles.Get(in.U32());
    if (!in.Ok())
        return;
    if (!object)
        return Fail(c, ERROR_INVALID_HANDLE);
    object->Untake(c.Thread());
    WakeWaiters(*object);
    Reply(c, Writer(ERROR_SUCCESS));
}

// WaitingThreads: how many threads wait for the object now (for tests).
void Server::OnWaitingThreads(Connection& c, Reader& in)
{
    auto object = c.process->handles.Get(in.U32());
    if (!in.Ok())
        return;
    if (!object)
        return Fail(c, ERROR_INVALID_HANDLE);
    Reply(c, Writer(ERROR_SUCCESS).U32(static_cast<uint32_t>(object->waiters.size())));
}

void Server::WakeWaiters(Object& object)
{
    auto waiters = object.waiters; // finishing a wait changes the list
    for (auto* wait : waiters)
    {
        if (std::find(object.waiters.begin(), object.waiters.end(), wait) == object.waiters.end())
            continue;
        if (auto result = TrySatisfy(*wait))
            FinishWait(wait, *result);
    }
}

void Server::FinishWait(PendingWait* wait, uint32_t result)
{
    Unregister(wait);
    wait->connection->wait = nullptr;
    Reply(*wait->connection, Writer(ERROR_SUCCESS).U32(result));
    std::vector<std::shared_ptr<Object>> objects = std::move(wait->objects);
    delete wait;
    for (auto& object : objects)
        Release(std::move(object));
}

void Server::DropWait(Connection& c)
{
    if (!c.wait)
        return;
    Unregister(c.wait);
    std::vector<std::shared_ptr<Object>> objects = std::move(c.wait->objects);
    delete c.wait;
    c.wait = nullptr;
    for (auto& object : objects)
        Release(std::move(object));
}
} // namespace winsim::server
