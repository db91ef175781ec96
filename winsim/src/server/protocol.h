// The machine server's protocol. Every message is one datagram of a SOCK_SEQPACKET Unix
// socket: a u32 code, then fields in order (u32, u64, UTF-16 strings and byte strings with a
// u32 length in front, all little-endian as the host). A request's reply starts with a u32
// Windows error code (ERROR_SUCCESS or the error of the call), then the call's results.
//
// A connection opens with a hello that carries kProtocolVersion; the server refuses another
// version with ERROR_REVISION_MISMATCH and closes. Each process keeps one process connection
// for its lifetime (its end is the process's end) and one connection per thread that speaks
// to the server (its end abandons the thread's mutexes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::server
{
constexpr uint32_t kProtocolVersion = 1;
// The largest message either side sends (an environment block travels with CreateProcess).
constexpr size_t kMaxMessage = 256 * 1024;

enum class Code : uint32_t
{
    // Connections.
    HelloProcess = 1, // version, pid, parent pid, session, user, image, command line, cwd -> -
    HelloThread,      // version, pid, thread id -> -
    // Named and unnamed kernel objects.
    CreateMutex,   // name, initial owner, descriptor -> handle (ERROR_ALREADY_EXISTS: descriptor)
    CreateEvent,   // name, manual reset, initial state, descriptor -> as CreateMutex
    QueryNamed,    // kind, name -> descriptor
    OpenNamed,     // kind, name -> handle
    Close,         // handle -> -
    ReleaseMutex,  // handle -> -
    SetEvent,      // handle -> -
    ResetEvent,    // handle -> -
    PulseEvent,    // handle -> -
    Wait,          // count, handles..., all, immediate -> result (sent when the wait ends)
    CancelWait,    // - (no reply of its own: the pending Wait replies WAIT_TIMEOUT)
    UndoWait,      // handle -> -: gives back what a wait took (a mutex level, an auto-reset event)
    WaitingThreads, // handle -> count
    ThreadExit,     // - -> -: the calling thread ends; its mutexes are abandoned before the reply
    // Processes.
    CreateProcess, // the spawn request, read by Server::OnCreateProcess (process_spawn.cpp)
    OpenProcess,   // pid -> handle
    ProcessInfo,   // handle -> the process's record
    ExitCode,      // handle -> exit code (STILL_ACTIVE while it runs)
    Terminate,     // handle, exit code -> -
    ReportExit,    // exit code -> -: the calling process is about to end with this code
    Snapshot,      // - -> count, records...
};

// Builds one message.
class Writer
{
public:
    explicit Writer(Code code) { U32(static_cast<uint32_t>(code)); }
    explicit Writer(uint32_t first) { U32(first); }
    Writer& U32(uint32_t v) { return Raw(&v, sizeof v); }
    Writer& U64(uint64_t v) { return Raw(&v, sizeof v); }
    Writer& Str(std::u16string_view s);
    Writer& Bytes(std::string_view s);
    const std::string& Data() const { return m_data; }

private:
    Writer& Raw(const void* p, size_t n);
    std::string m_data;
};

// Reads one message; a short or malformed message makes every later read fail (Ok() false).
class Reader
{
public:
    Reader() = default;
    explicit Reader(std::string data) : m_data(std::move(data)) {}
    uint32_t U32();
    uint64_t U64();
    std::u16string Str();
    std::string Bytes();
    bool Ok() const { return m_ok; }
    std::string& Buffer() { return m_data; }
    void Rewind() { m_pos = 0; m_ok = true; }

private:
    bool Take(void* p, size_t n);
    std::string m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

// One message over the socket, with file descriptors attached (SCM_RIGHTS). False when the
// peer is gone or the message does not fit.
bool SendMessage(int fd, const std::string& data, const std::vector<int>& fds = {});
// Receives one message; descriptors that came with it are appended to `fds` (owned by the
// caller). False when the peer is gone.
bool ReceiveMessage(int fd, std::string& data, std::vector<int>* fds = nullptr);
} // namespace winsim::server
