// I/O completion ports: a queue of completion packets that threads of one process post to and
// take from. Only ports of their own (no file handle) exist on this machine.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// Creates a port when FileHandle is INVALID_HANDLE_VALUE and ExistingCompletionPort is null;
// a concurrency of 0 means one thread per processor. Associating a file handle is not
// supported (87). Returns null on failure.
HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey,
                              DWORD NumberOfConcurrentThreads);

// Queues one packet (byte count, key, overlapped pointer, all as given) behind the others.
BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred,
                                ULONG_PTR dwCompletionKey, LPOVERLAPPED lpOverlapped);

// Takes the oldest packet, waiting up to dwMilliseconds (INFINITE: no limit). FALSE with
// *lpOverlapped null and WAIT_TIMEOUT (258) when none came in time, or ERROR_ABANDONED_WAIT_0
// (735) when the port was closed during the wait.
BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred,
                               PULONG_PTR lpCompletionKey, LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds);

#pragma GCC visibility pop
