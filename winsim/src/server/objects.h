// What the machine server holds: its objects (mutexes, events, processes), each process's
// handle table, and the connections it serves. Nothing here takes a lock: the server reaches it
// only under its own.
#pragma once

#include "core/unique_fd.h"
#include "server/outbox.h"
#include "server/requests.h"
#include <winnt.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace winsim::server
{
class ProcessObject;
struct PendingWait;

// A thread of a process of the machine, as its thread connection names it.
struct ThreadRef
{
    ProcessObject* process = nullptr;
    uint32_t threadId = 0;
    bool operator==(const ThreadRef& o) const { return process == o.process && threadId == o.threadId; }
};

// Anything a server handle refers to, and what a wait asks of it.
class Object
{
public:
    explicit Object(Kind kind) : m_kind(kind) { ++s_live; }
    virtual ~Object() { --s_live; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Kind GetKind() const { return m_kind; }
    // How many objects the server has now.
    static uint32_t Live() { return s_live; }

    // Whether a wait by the thread would be satisfied now.
    virtual bool Signaled(const ThreadRef& thread) const = 0;
    // Takes the object for the thread (once Signaled); true when it was abandoned.
    virtual bool Take(const ThreadRef&) { return false; }
    // Gives back what Take took (a wait that took two objects but may keep only one).
    virtual void Untake(const ThreadRef&) {}

    // The waits that this object's changes must look at, oldest first.
    std::vector<PendingWait*> waiters;
    // The namespace key of a named object ("" for an unnamed one) and its self-relative
    // security descriptor ("" for none).
    std::u16string name;
    std::string descriptor;

private:
    Kind m_kind;
    static inline uint32_t s_live = 0; // under the server's lock
};

// A process's handles: small numbers (multiples of 4) to objects.
class HandleTable
{
public:
    uint32_t Add(std::shared_ptr<Object> object);
    std::shared_ptr<Object> Get(uint32_t handle) const;
    std::shared_ptr<Object> Remove(uint32_t handle);
    // Empties the table; the objects are given back for the caller to release.
    std::vector<std::shared_ptr<Object>> TakeAll();

private:
    std::unordered_map<uint32_t, std::shared_ptr<Object>> m_handles;
    uint32_t m_next = 4;
};

// A connection of a process (its process connection, or one of its threads').
struct Connection
{
    UniqueFd fd;
    uint64_t serial = 0;    // tells it from a later connection on the same descriptor
    pid_t peerPid = 0;      // the Linux process at the other end
    std::chrono::steady_clock::time_point accepted;
    Outbox outbox;          // the replies its peer has not taken yet
    uint32_t watched = 0;   // what the loop waits for on it (epoll events)
    bool threaded = false;  // a thread of its own serves it (else the loop does)
    bool broken = false;    // to be dropped at the end of the turn
    bool dropped = false;   // gone from the server: its thread lets go of it
    bool handed = false;    // `handedOver` waits for the loop
    std::string handedOver; // a request its thread handed over to the loop
    bool helloDone = false;
    unsigned loopRequests = 0; // served by the loop before a thread takes it (server.cpp)
    bool isProcess = false; // the process connection, whose end is the process's end
    std::shared_ptr<ProcessObject> process;
    uint32_t threadId = 0;  // the thread it serves (on a process connection, the thread that opened it)
    std::u16string quotaKey; // the user it is charged to (server/quota.h); empty: nobody
    std::unique_ptr<PendingWait> wait; // the thread's wait in progress
    std::vector<int> receivedFds; // descriptors that came with the request being served (owned)
    ThreadRef Thread() const { return ThreadRef{process.get(), threadId}; }
};

// A wait in progress: the thread that waits, what for, and where to reply.
struct PendingWait
{
    Connection* connection = nullptr;
    ThreadRef thread;
    std::vector<std::shared_ptr<Object>> objects;
    bool all = false;
};
} // namespace winsim::server
