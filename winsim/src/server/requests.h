// The requests of the machine server, each defined once: the list below gives the codes, the
// server's handlers (Server::On(Connection&, const <Name>Request&)) and its dispatch; each
// request's struct lists its fields and names its reply, whose fields follow the reply's
// error code. A client sends one with ServerConnection::Call(<Name>Request{...}, reply).
//
// A connection opens with a hello that carries kProtocolVersion; the server refuses another
// version with ERROR_REVISION_MISMATCH and closes. Each process keeps one process connection
// for its lifetime (its end is the process's end) and one connection per thread that speaks
// to the server (its end abandons the thread's mutexes).
#pragma once

#include "server/process_record.h"
#include "server/protocol.h"
#include <winerror.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winsim::server
{
constexpr uint32_t kProtocolVersion = 7;

#define WINSIM_SERVER_REQUESTS(X)                                                                                      \
    /* Connections. */                                                                                                 \
    X(HelloProcess)                                                                                                    \
    X(HelloThread)                                                                                                     \
    X(StopServer)                                                                                                      \
    /* Named and unnamed kernel objects. */                                                                            \
    X(CreateMutex)                                                                                                     \
    X(CreateEvent)                                                                                                     \
    X(OpenNamed)                                                                                                       \
    X(Close)                                                                                                           \
    X(ReleaseMutex)                                                                                                    \
    X(SetEvent)                                                                                                        \
    X(ResetEvent)                                                                                                      \
    X(PulseEvent)                                                                                                      \
    /* Waits. */                                                                                                       \
    X(Wait)                                                                                                            \
    X(CancelWait)                                                                                                      \
    X(UndoWait)                                                                                                        \
    X(WaitingThreads)                                                                                                  \
    X(ServerCounts)                                                                                                    \
    X(ThreadExit)                                                                                                      \
    /* Processes. */                                                                                                   \
    X(CheckExecute)                                                                                                    \
    X(CreateProcess)                                                                                                   \
    X(OpenProcess)                                                                                                     \
    X(ProcessInfo)                                                                                                     \
    X(ExitCode)                                                                                                        \
    X(Terminate)                                                                                                       \
    X(ReportExit)                                                                                                      \
    X(Snapshot)

enum class Code : uint32_t
{
    None = 0,
#define WINSIM_REQUEST_CODE(name) name,
    WINSIM_SERVER_REQUESTS(WINSIM_REQUEST_CODE)
#undef WINSIM_REQUEST_CODE
        End // one past the last
};

// The kinds of object a server handle refers to.
enum class Kind : uint32_t
{
    Mutex = 1,
    Event = 2,
    Process = 3,
};

// The longest name of a kernel object, in characters (longer ones fail with
// ERROR_FILENAME_EXCED_RANGE).
constexpr size_t kMaxObjectName = 260;

// Replies shared by several requests.
struct NoReply
{
    WINSIM_FIELDS()
};
// A handle to a named or unnamed object, with the descriptor the caller checks its access
// against (that of the existing object when a create found one; "" for none).
struct ObjectReply
{
    uint32_t handle = 0;
    std::string descriptor;
    WINSIM_FIELDS(handle, descriptor)
};
// A request about one of the caller's handles, and nothing more.
template <class ReplyType> struct HandleRequest
{
    using Reply = ReplyType;
    uint32_t handle = 0;
    WINSIM_FIELDS(handle)
};

// The process connection's hello: who the process is. The thread that opens it uses it as its
// own connection, so that a program with one thread speaking to the server opens one. Only the first message of a connection
// may be a hello or StopServer (kOpening).
struct HelloProcessRequest
{
    static constexpr bool kOpening = true;
    using Reply = NoReply;
    uint32_t version = kProtocolVersion;
    ProcessIdentity identity;
    uint32_t threadId = 0; // the thread that says it, whose connection this is too until it ends
    WINSIM_FIELDS(version, identity, threadId)
};

// A thread's connection, for a process already in the table.
struct HelloThreadRequest
{
    static constexpr bool kOpening = true;
    using Reply = NoReply;
    uint32_t version = kProtocolVersion;
    uint32_t pid = 0;
    uint32_t threadId = 0;
    WINSIM_FIELDS(version, pid, threadId)
};

// Ends the server at once (`winsim server --stop`); the machine's processes end with it.
struct StopServerRequest
{
    static constexpr bool kOpening = true;
    using Reply = NoReply;
    WINSIM_FIELDS()
};

// A new mutex (owned by the caller when asked), or the existing one of the name
// (ERROR_ALREADY_EXISTS).
struct CreateMutexRequest
{
    using Reply = ObjectReply;
    std::u16string name; // "" for an unnamed mutex
    bool initialOwner = false;
    std::string descriptor;
    WINSIM_FIELDS(name, initialOwner, descriptor)
};

// A new named event, or the existing one of the name (ERROR_ALREADY_EXISTS).
struct CreateEventRequest
{
    using Reply = ObjectReply;
    std::u16string name;
    bool manualReset = false;
    bool initialState = false;
    std::string descriptor;
    WINSIM_FIELDS(name, manualReset, initialState, descriptor)
};

// A handle to the named object of that kind: ERROR_FILE_NOT_FOUND, or ERROR_INVALID_HANDLE for
// a name held by another kind.
struct OpenNamedRequest
{
    using Reply = ObjectReply;
    Kind kind = Kind::Mutex;
    std::u16string name;
    WINSIM_FIELDS(kind, name)
};

// The handle goes; the object ends with its last handle.
struct CloseRequest : HandleRequest<NoReply>
{
    static constexpr bool kWhileEnding = true;
};

// One level of the caller's ownership (ERROR_NOT_OWNER unless the calling thread owns it).
struct ReleaseMutexRequest : HandleRequest<NoReply>
{
};

struct SetEventRequest : HandleRequest<NoReply>
{
};

struct ResetEventRequest : HandleRequest<NoReply>
{
};

// Signalled for the waits registered now, then reset.
struct PulseEventRequest : HandleRequest<NoReply>
{
};

// The result of a wait: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT.
struct WaitReply
{
    uint32_t result = 0;
    WINSIM_FIELDS(result)
};

// Tests the objects and answers now (always, when `immediate`), or keeps the wait and
// answers when it is satisfied or cancelled.
struct WaitRequest
{
    using Reply = WaitReply;
    std::vector<uint32_t> handles;
    bool all = false;
    bool immediate = false;
    WINSIM_FIELDS(handles, all, immediate)
};

// Ends the thread's pending wait: no reply of its own, the pending Wait replies WAIT_TIMEOUT
// (or its result, when it was satisfied first).
struct CancelWaitRequest
{
    using Reply = NoReply;
    WINSIM_FIELDS()
};

// Gives back what a satisfied wait took from one object (a mutex level, an auto-reset event).
struct UndoWaitRequest : HandleRequest<NoReply>
{
};

struct CountReply
{
    uint32_t count = 0;
    WINSIM_FIELDS(count)
};

// How many threads wait for the object now (for tests).
struct WaitingThreadsRequest : HandleRequest<CountReply>
{
};

// What the server keeps: its objects, and the mutexes the caller's process holds (for tests).
struct ServerCountsReply
{
    uint32_t objects = 0;
    uint32_t ownedMutexes = 0;
    WINSIM_FIELDS(objects, ownedMutexes)
};

struct ServerCountsRequest
{
    using Reply = ServerCountsReply;
    WINSIM_FIELDS()
};

// The calling thread ends; its mutexes are abandoned before the reply.
struct ThreadExitRequest
{
    static constexpr bool kWhileEnding = true;
    using Reply = NoReply;
    WINSIM_FIELDS()
};

struct CreateProcessReply
{
    uint32_t pid = 0;
    uint32_t handle = 0;
    WINSIM_FIELDS(pid, handle)
};

// Starts a program as a process of the machine; the caller's three standard descriptors come
// with the message. With `checkExecute`, first checks as CheckExecute does whether the caller
// may run the image: ERROR_ACCESS_DENIED, or ERROR_NOT_SUPPORTED when the server cannot tell
// (which no start answers; the caller checks for itself and asks again without), nothing started.
struct CreateProcessRequest
{
    using Reply = CreateProcessReply;
    std::string program;              // host path
    std::vector<std::string> argv;    // UTF-8
    std::vector<std::string> env;     // "NAME=value", without the machine's own variables
    std::string directory;            // host path
    ProcessIdentity identity;         // pid and creation time are the server's
    bool newGroup = false;
    uint32_t show = 10;               // SW_SHOWDEFAULT
    std::u16string service;           // not empty: the service it runs, whose status learns its end
    bool checkExecute = false;
    WINSIM_FIELDS(program, argv, env, directory, identity, newGroup, show, service, checkExecute)
};

// Whether the caller may run the image at the host path, checked against a primary token of
// the caller's account in its session: ERROR_SUCCESS or ERROR_ACCESS_DENIED; any other error
// when the server cannot tell (the caller then checks for itself).
struct CheckExecuteRequest
{
    using Reply = NoReply;
    std::string program; // host path
    WINSIM_FIELDS(program)
};

struct OpenProcessReply
{
    uint32_t handle = 0;
    ProcessRecord record;
    WINSIM_FIELDS(handle, record)
};

// A handle to a running process of the machine (ERROR_INVALID_PARAMETER when none runs with
// the pid), with its record.
struct OpenProcessRequest
{
    using Reply = OpenProcessReply;
    uint32_t pid = 0;
    WINSIM_FIELDS(pid)
};

struct RecordReply
{
    ProcessRecord record;
    WINSIM_FIELDS(record)
};

// The record of the process behind a handle.
struct ProcessInfoRequest : HandleRequest<RecordReply>
{
};

struct ExitCodeReply
{
    uint32_t exitCode = 0;
    WINSIM_FIELDS(exitCode)
};

// The full 32-bit exit code, STILL_ACTIVE while the process runs.
struct ExitCodeRequest : HandleRequest<ExitCodeReply>
{
};

// Ends the process with the exit code (ERROR_ACCESS_DENIED once it has ended).
struct TerminateRequest
{
    using Reply = NoReply;
    uint32_t handle = 0;
    uint32_t exitCode = 0;
    WINSIM_FIELDS(handle, exitCode)
};

// The calling process is about to end with this code (ExitProcess, or main returning).
struct ReportExitRequest
{
    static constexpr bool kWhileEnding = true;
    using Reply = NoReply;
    uint32_t exitCode = 0;
    WINSIM_FIELDS(exitCode)
};

struct SnapshotReply
{
    std::vector<ProcessRecord> records;
    bool more = false; // records of processes with higher pids follow: ask again after the last
    WINSIM_FIELDS(records, more)
};

// The records of the running processes with a pid above `after`, by pid, as many as one reply
// holds (a table of long command lines takes several).
struct SnapshotRequest
{
    using Reply = SnapshotReply;
    uint32_t after = 0;
    WINSIM_FIELDS(after)
};

// The code of each request struct.
template <class Request> constexpr Code kCodeOf = Code::None;
#define WINSIM_REQUEST_CODE_OF(name) template <> inline constexpr Code kCodeOf<name##Request> = Code::name;
WINSIM_SERVER_REQUESTS(WINSIM_REQUEST_CODE_OF)
#undef WINSIM_REQUEST_CODE_OF

// Whether a request may open a connection (the only kind a connection may start with).
template <class Request> constexpr bool IsOpening()
{
    if constexpr (requires { Request::kOpening; })
        return Request::kOpening;
    else
        return false;
}

// Whether a request is one of what a thread or process sends as it ends (kWhileEnding), which
// needs no server that has gone.
template <class Request> constexpr bool IsWhileEnding()
{
    if constexpr (requires { Request::kWhileEnding; })
        return Request::kWhileEnding;
    else
        return false;
}

// The message of a request.
template <class Request> Writer Encode(const Request& request)
{
    Writer out;
    out.U32(static_cast<uint32_t>(kCodeOf<Request>));
    Put(out, request);
    return out;
}

// The message of a reply: its error code, then its fields.
template <class Reply> Writer EncodeReply(uint32_t error, const Reply& reply)
{
    Writer out;
    out.U32(error);
    Put(out, reply);
    return out;
}

// Reads a reply message: its error code, and its fields when there are any (a reply of an
// error carries the code alone). ERROR_INVALID_DATA for a reply that does not fit its layout.
template <class Reply> uint32_t DecodeReply(std::string_view message, Reply& reply)
{
    Reader in(message);
    uint32_t error = in.U32();
    if (!in.Ok())
        return ERROR_INVALID_DATA;
    if (in.Left() == 0)
        return error;
    Get(in, reply);
    return in.Done() ? error : ERROR_INVALID_DATA;
}
} // namespace winsim::server
