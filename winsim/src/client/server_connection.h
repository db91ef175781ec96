// This process's connections to the machine server. The process connection is opened when the
// process first needs the server (or registers itself at start-up) and stays open until the
// process ends: its end is the process's end for the machine. Each thread that speaks to the
// server opens a connection of its own, whose end abandons the mutexes the thread owns. The
// server is started here when none runs for the machine.
#pragma once

#include "server/protocol.h"
#include <winnt.h>

#include "core/internal_export.h"

#include <vector>

namespace winsim::client
{
class ServerConnection
{
public:
    // The calling thread's connection, opened on first use; null with the Windows error
    // (RPC_S_SERVER_UNAVAILABLE) when the server cannot be reached.
    static ServerConnection* ForThread(DWORD& error);

    // One request and its reply; false with RPC_S_SERVER_UNAVAILABLE when the connection
    // broke. The reply starts with the call's Windows error code.
    bool Call(const server::Writer& request, server::Reader& reply, DWORD& error, const std::vector<int>& fds = {});
    bool Send(const server::Writer& request);
    bool Receive(server::Reader& reply);
    int Fd() const { return m_fd; }

    explicit ServerConnection(int fd) : m_fd(fd) {}
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

private:
    int m_fd;
};

// Registers the calling process in the machine's process table (connecting, and starting the
// server when none runs); later calls do nothing. ERROR_SUCCESS or the error.
WINSIM_INTERNAL DWORD AttachProcess();

// One request from any thread, also one whose own connection has gone (a thread ending, the
// process's exit): the request goes through the thread's connection when it has one, else
// through the process connection. The reply's error code, or RPC_S_SERVER_UNAVAILABLE.
DWORD CallAnywhere(const server::Writer& request, server::Reader& reply);

// The calling thread ends: the server abandons what it owns, then its connection closes.
void EndThreadConnection();
} // namespace winsim::client

namespace winsim::client
{
// True once the calling process has registered in the machine's process table.
bool IsAttached();
} // namespace winsim::client
