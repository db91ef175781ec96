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
void Server::On(Connection& c, const WaitRequest& request)
{
    const auto& handles = request.handles;
    if (handles.empty() || handles.size() > MAXIMUM_WAIT_OBJECTS || c.wait)
        return AnswerStatus(c, ERROR_INVALID_PARAMETER);
    auto wait = std::make_unique<PendingWait>();
    wait->connection = &c;
    wait->thread = c.Thread();
    wait->all = request.all;
    for (uint32_t handle : handles)
    {
        auto object = c.process->handles.Get(handle);
        if (!object)
            return AnswerStatus(c, ERROR_INVALID_HANDLE);
        wait->objects.push_back(std::move(object));
    }
    if (auto result = TrySatisfy(*wait))
        return Answer(c, ERROR_SUCCESS, WaitReply{*result});
    if (request.immediate)
        return Answer(c, ERROR_SUCCESS, WaitReply{WAIT_TIMEOUT});
    for (auto& object : wait->objects)
        object->waiters.push_back(wait.get());
    c.wait = std::move(wait);
}

// CancelWait: ends the thread's pending wait with WAIT_TIMEOUT (nothing when it has ended).
void Server::On(Connection& c, const CancelWaitRequest&)
{
    if (c.wait)
        FinishWait(c.wait.get(), WAIT_TIMEOUT);
}

// UndoWait: gives back what a satisfied wait took from one object.
void Server::On(Connection& c, const UndoWaitRequest& request)
{
    auto object = AnyTarget(c, request.handle);
    if (!object)
        return;
    object->Untake(c.Thread());
    WakeWaiters(*object);
    AnswerStatus(c, ERROR_SUCCESS);
}

// WaitingThreads: how many threads wait for the object now (for tests).
void Server::On(Connection& c, const WaitingThreadsRequest& request)
{
    if (auto object = AnyTarget(c, request.handle))
        Answer(c, ERROR_SUCCESS, CountReply{static_cast<uint32_t>(object->waiters.size())});
}

// ServerCounts: what the server keeps now (for tests).
void Server::On(Connection& c, const ServerCountsRequest&)
{
    Answer(c, ERROR_SUCCESS,
           ServerCountsReply{Object::Live(), static_cast<uint32_t>(c.process->ownedMutexes.size())});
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
    Connection& c = *wait->connection;
    Answer(c, ERROR_SUCCESS, WaitReply{result});
    DropWait(c);
}

void Server::DropWait(Connection& c)
{
    std::unique_ptr<PendingWait> wait = std::move(c.wait);
    if (!wait)
        return;
    Unregister(wait.get());
    std::vector<std::shared_ptr<Object>> objects = std::move(wait->objects);
    wait.reset();
    for (auto& object : objects)
        Release(std::move(object));
}
} // namespace winsim::server
