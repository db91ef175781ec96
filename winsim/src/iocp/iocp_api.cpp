// CreateIoCompletionPort, PostQueuedCompletionStatus, GetQueuedCompletionStatus.
#include <ioapiset.h>
#include <errhandlingapi.h>
#include <handleapi.h>

#include "core/builtin_modules.h"
#include "iocp/completion_port.h"
#include "kernel/thread.h"

#include <algorithm>
#include <thread>

using winsim::iocp::CompletionPort;
using winsim::iocp::Packet;
using winsim::iocp::PacketQueue;

namespace
{
constexpr ACCESS_MASK kPortAllAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;

std::shared_ptr<CompletionPort> LookupPort(HANDLE port)
{
    auto object = winsim::handles::LookupAs<CompletionPort>(port);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
} // namespace

HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey,
                              DWORD NumberOfConcurrentThreads)
{
    if (FileHandle != INVALID_HANDLE_VALUE || ExistingCompletionPort)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD concurrency = NumberOfConcurrentThreads;
    if (concurrency == 0)
        concurrency = std::max(1u, std::thread::hardware_concurrency());
    return winsim::handles::Insert(std::make_shared<CompletionPort>(concurrency), kPortAllAccess);
}

BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred,
                                ULONG_PTR dwCompletionKey, LPOVERLAPPED lpOverlapped)
{
    auto port = LookupPort(CompletionPort);
    if (!port)
        return FALSE;
    port->Queue()->Post(Packet{dwNumberOfBytesTransferred, dwCompletionKey, lpOverlapped});
    return TRUE;
}

BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred,
                               PULONG_PTR lpCompletionKey, LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds)
{
    if (!lpNumberOfBytesTransferred || !lpCompletionKey || !lpOverlapped)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<PacketQueue> queue;
    if (auto port = LookupPort(CompletionPort))
        queue = port->Queue();
    else
        return FALSE;
    // The port itself is no longer held here: closing its handle ends it and wakes this wait.
    Packet packet;
    PacketQueue::Taken taken = queue->Take(dwMilliseconds, packet);
    queue.reset(); // a thread terminated in the wait holds on to nothing
    winsim::kernel::EndIfTerminated();
    switch (taken)
    {
    case PacketQueue::Taken::Packet:
        *lpNumberOfBytesTransferred = packet.bytes;
        *lpCompletionKey = packet.key;
        *lpOverlapped = packet.overlapped;
        return TRUE;
    case PacketQueue::Taken::TimedOut:
        *lpOverlapped = nullptr;
        SetLastError(WAIT_TIMEOUT);
        return FALSE;
    case PacketQueue::Taken::Closed:
        break;
    }
    *lpOverlapped = nullptr;
    SetLastError(ERROR_ABANDONED_WAIT_0);
    return FALSE;
}

WINSIM_EXPORT("kernel32.dll", CreateIoCompletionPort);
WINSIM_EXPORT("kernel32.dll", PostQueuedCompletionStatus);
WINSIM_EXPORT("kernel32.dll", GetQueuedCompletionStatus);
