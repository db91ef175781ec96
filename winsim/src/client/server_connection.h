// This process's connections to the machine server. The process connection is opened when the
// process first needs the server (or registers itself at start-up) and stays open until the
// process ends: its end is the process's end for the machine. The thread that opens it uses
// it as its own; every other thread that speaks to the server opens a connection of its own.
// A thread's end (ThreadExit, or its connection's end) abandons the mutexes it owns. The
// server is started here when none runs for the machine.
//
// A process of the machine does not outlive its server unknowingly: a process the server
// started ends with it (the parent-death signal); any other (started from the host) ends at
// its next call to the server, with a message on its standard error.
#pragma once

#include "client/reply_spin.h"
#include "server/protocol.h"
#include "server/requests.h"
#include <winnt.h>

#include "core/internal_export.h"
#include "core/kill_point.h"
#include "core/unique_fd.h"

#include <csignal>
#include <memory>
#include <span>

namespace winsim::client
{
class WINSIM_INTERNAL ServerConnection
{
public:
    // The calling thread's connection, opened on first use; null with the Windows error
    // (RPC_S_SERVER_UNAVAILABLE) when the server cannot be reached.
    static ServerConnection* ForThread(DWORD& error);

    // One request and its reply: the call's Windows error code, RPC_S_SERVER_UNAVAILABLE when
    // the connection broke, ERROR_INVALID_DATA for a reply that does not fit its layout, or
    // the error of Post.
    template <class Request>
    DWORD Call(const Request& request, typename Request::Reply& reply, std::span<const int> fds = {})
    {
        if (DWORD error = Post(request, fds); error != ERROR_SUCCESS)
            return error;
        DWORD error = RPC_S_SERVER_UNAVAILABLE;
        Take(ReceiveReply(), reply, error, !server::IsWhileEnding<Request>());
        return error;
    }
    template <class Request> bool Send(const Request& request, std::span<const int> fds = {})
    {
        return Post(request, fds) == ERROR_SUCCESS;
    }
    // Sends the request: ERROR_SUCCESS; ERROR_NOT_ENOUGH_MEMORY, sending nothing, for a request
    // larger than the largest message (the connection stays sound: the caller goes on);
    // RPC_S_SERVER_UNAVAILABLE when the connection broke.
    template <class Request> DWORD Post(const Request& request, std::span<const int> fds = {})
    {
        kill_point::Before(kill_point::Kind::Request);
        server::Writer message = server::Encode(request);
        if (message.Data().size() > server::kMaxMessage)
            return ERROR_NOT_ENOUGH_MEMORY;
        if (server::SendMessage(m_fd.Get(), message.Data(), fds))
            return ERROR_SUCCESS;
        Broken(!server::IsWhileEnding<Request>());
        return RPC_S_SERVER_UNAVAILABLE;
    }
    // The reply when it has come (or, `block`, once it comes): true with its error code in
    // `error`; false when not `block` and none is there yet. `ends`: see Broken.
    template <class Reply> bool TryReceive(Reply& reply, bool block, DWORD& error, bool ends = true)
    {
        auto got = m_inbox.Receive(m_fd.Get(), nullptr, block);
        if (got == server::Inbox::Got::Nothing)
            return false;
        Take(got, reply, error, ends);
        return true;
    }
    int Fd() const { return m_fd.Get(); }
    // The hello was answered: from now on the connection's end is the server's end.
    void Established() { m_established = true; }

    explicit ServerConnection(UniqueFd fd) : m_fd(std::move(fd)) {}
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

private:
    // A call's reply, watched for a short while before the receive sleeps (see ReplySpin).
    server::Inbox::Got ReceiveReply();
    // What was received, as the reply's error code and fields.
    template <class Reply> void Take(server::Inbox::Got got, Reply& reply, DWORD& error, bool ends)
    {
        if (got == server::Inbox::Got::Message)
        {
            error = server::DecodeReply(m_inbox.Message(), reply);
            return;
        }
        Broken(ends);
        error = RPC_S_SERVER_UNAVAILABLE;
    }
    // The connection broke. Once established, that means the server has gone: the process
    // says so and, `ends`, ends, as the processes the server started end with it (what a
    // thread or process sends as it ends only fails).
    void Broken(bool ends);

    UniqueFd m_fd;
    bool m_established = false;
    server::Inbox m_inbox;
    ReplySpin m_spin;
};

// Registers the calling process in the machine's process table (connecting, and starting the
// server when none runs); later calls do nothing. ERROR_SUCCESS or the error.
WINSIM_INTERNAL DWORD AttachProcess();

// True once the calling process has registered in the machine's process table.
bool IsAttached();

// Waits, for a process of the machine that has nothing else to do, until one of `signals`
// (blocked by the caller) comes: true; or until the machine's server has gone, which it says
// as a call to the server would: false. A process that never registered waits for the
// signals alone.
WINSIM_INTERNAL bool WaitForSignalOrServerEnd(const sigset_t& signals);

// One request from any thread, also one whose own connection has gone (a thread ending, the
// process's exit): the request goes through the thread's connection when it has one, else
// through the process connection. The reply's error code, or RPC_S_SERVER_UNAVAILABLE.
template <class Request> DWORD CallAnywhere(const Request& request, typename Request::Reply& reply);
template <class Request> DWORD CallAnywhere(const Request& request)
{
    typename Request::Reply reply;
    return CallAnywhere(request, reply);
}

// The calling thread ends: the server abandons what it owns, then its connection closes.
void EndThreadConnection();

// The connection CallAnywhere uses: the thread's, else the process connection, held locked
// until the call is done. Null with the error when there is none.
class AnyConnection
{
public:
    AnyConnection();
    ~AnyConnection();
    AnyConnection(const AnyConnection&) = delete;
    AnyConnection& operator=(const AnyConnection&) = delete;
    ServerConnection* Get() const { return m_connection; }
    DWORD Error() const { return m_error; }

private:
    ServerConnection* m_connection = nullptr;
    std::unique_ptr<ServerConnection> m_temporary;
    bool m_locked = false;
    DWORD m_error = ERROR_SUCCESS;
};

template <class Request> DWORD CallAnywhere(const Request& request, typename Request::Reply& reply)
{
    AnyConnection any;
    if (!any.Get())
        return any.Error();
    return any.Get()->Call(request, reply);
}
} // namespace winsim::client
