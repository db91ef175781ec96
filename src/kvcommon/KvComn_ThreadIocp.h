// One Windows I/O completion port used as a queue of packets. Every failure raises a
// KvCommon::Thread::Exception with a Windows error code.
#pragma once

#include <windows.h>

namespace KvCommon::Thread
{
class IOCompletionPort
{
public:
    IOCompletionPort() = default;
    // Closes the port; a failure to close is dropped.
    virtual ~IOCompletionPort();
    IOCompletionPort(const IOCompletionPort&) = delete;
    IOCompletionPort& operator=(const IOCompletionPort&) = delete;

    // true (error 0) when a port exists, else false (error 2).
    bool IsCreated(DWORD* error = nullptr) const;
    // A port for that many concurrently running threads (not 0); 183 when one exists.
    bool Create(const size_t& concurrency);
    bool Post(ULONG_PTR key, const DWORD& bytes, OVERLAPPED* overlapped);
    // Takes one packet; each output is written only when given. A time-out raises 258.
    bool GetQueuedCompletionStatus(ULONG_PTR* key, DWORD timeout, DWORD* bytes, OVERLAPPED** overlapped);
    // Nothing when no port exists.
    bool Close();

private:
    HANDLE m_hPort = nullptr;
};
} // namespace KvCommon::Thread
