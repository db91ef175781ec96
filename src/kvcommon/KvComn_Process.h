// Process helpers: the current process and thread, the session of the current process, and
// waiting for a handle while the calling thread's window messages are dispatched.
#pragma once

#include <windows.h>

namespace KvCommon::Process
{
DWORD GetCurrentProcessId();
// The calling thread's identifier as the operating system gives it.
DWORD GetCurrentThreadId();

// Always true with the answer false: the program is itself a 64-bit program.
bool IsWow64ModeProcess(bool& isWow64, DWORD* error = nullptr);

// The Terminal Services session of the current process (0xFFFFFFFF when it fails): the
// kept version error when the version data failed, 50 before Windows 2000.
bool GetCurrentSessionId(DWORD& sessionId, DWORD* error = nullptr);

// Waits for the handle up to the time-out, dispatching the thread's window messages as they
// come: 0 signalled, 258 timed out, 0xFFFFFFFF failed. Each message starts the time-out anew.
DWORD MsgWaitForSingleObject(HANDLE handle, DWORD timeout);
// Translates and dispatches every message waiting in the calling thread's queue.
void DispatchWaitingMessages();
} // namespace KvCommon::Process
