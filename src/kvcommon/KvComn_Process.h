// Process helpers: the current process and thread, the session of the current process,
// starting a command line and waiting for its exit code, and waiting for a handle while the
// calling thread's window messages are dispatched.
#pragma once

#include "KvComn_SecurityAttributes.h"

#include <windows.h>

#include <string>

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
// Whether the process runs in the services' session: session 0 on Vista or later, membership
// of LocalSystem before. Fails like GetCurrentSessionId.
bool IsServiceSession(bool& isServiceSession, DWORD* error = nullptr);

// Starts the command line (CreateProcessW's rules; no application name) with the process
// attributes, in the working folder (empty: the caller's). Without `wait`, true once it
// started. With it, true only when it ended within the time-out (its exit code read when
// asked for); a process that outlives the time-out keeps running and the result is false
// with 258. `pumpMessages` dispatches the caller's window messages while it waits;
// `showWindow` (may be null: the program decides) shows or hides its window.
bool InvokeProcessSynch(const AccessControl::SecurityAttributes& processAttributes,
                        const std::u16string& commandLine, const std::u16string& workingFolder, bool wait,
                        bool pumpMessages, const bool* showWindow, DWORD timeout, DWORD* exitCode,
                        DWORD* error = nullptr);
// InvokeProcessSynch in the caller's folder, waiting without pumping messages.
bool InvokeProcessSynchForConsole(const AccessControl::SecurityAttributes& processAttributes,
                                  const std::u16string& commandLine, const bool* showWindow, DWORD* exitCode,
                                  DWORD timeout, DWORD* error = nullptr);

// Waits for the handle up to the time-out, dispatching the thread's window messages as they
// come: 0 signalled, 258 timed out, 0xFFFFFFFF failed. Each message starts the time-out anew.
DWORD MsgWaitForSingleObject(HANDLE handle, DWORD timeout);
// Translates and dispatches every message waiting in the calling thread's queue.
void DispatchWaitingMessages();
} // namespace KvCommon::Process
