// Processes and threads: the current ones, thread creation and control, and (with the
// machine's process table) the machine's processes.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// The exit code of a thread or process that has not ended.
#define STILL_ACTIVE 259u

// Thread creation flags.
#define CREATE_SUSPENDED 0x00000004u

// Thread priorities, relative to the process's priority class.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_MODE_BACKGROUND_BEGIN 0x00010000
#define THREAD_MODE_BACKGROUND_END 0x00020000
#define THREAD_PRIORITY_ERROR_RETURN MAXLONG

// Thread access rights.
#define THREAD_TERMINATE 0x0001u
#define THREAD_SUSPEND_RESUME 0x0002u
#define THREAD_SET_INFORMATION 0x0020u
#define THREAD_QUERY_INFORMATION 0x0040u
#define THREAD_SET_LIMITED_INFORMATION 0x0400u
#define THREAD_QUERY_LIMITED_INFORMATION 0x0800u
#define THREAD_ALL_ACCESS 0x001FFFFFu

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// Pseudo-handles of the calling process and thread: valid in every call, never closed.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// A thread of this process. With CREATE_SUSPENDED it does not start until ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// The previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE hThread);
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
DWORD GetThreadId(HANDLE Thread);
// Ends a thread with the given exit code (the handle needs THREAD_TERMINATE). A thread that
// has not started never runs. A thread blocked in a wait (the wait functions, Sleep,
// GetMessageW, GetQueuedCompletionStatus) ends there without taking what it waited for; one
// running elsewhere ends at its next such wait, or when its routine returns; the calling
// thread ends at once. As it ends, the mutexes it owns are abandoned (their next waiter gets
// WAIT_ABANDONED) and its handle is signalled with the code. Like Windows, it runs none of
// the thread's own clean-up: destructors, critical sections it holds and memory stay as they
// are. Unlike Windows, a thread that computes without waiting is not stopped until it waits,
// a thread blocked in a call other than those waits (EnterCriticalSection, a file read) is
// not woken, the thread's stack is kept until the process ends, and ending the process's
// last thread does not end the process. For another thread it returns at once, before that
// thread has ended: wait for its handle to know it has.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
// STILL_ACTIVE while the thread runs (or has not started).
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// Process access rights.
#define PROCESS_TERMINATE 0x0001u
#define PROCESS_CREATE_THREAD 0x0002u
#define PROCESS_VM_OPERATION 0x0008u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_VM_WRITE 0x0020u
#define PROCESS_DUP_HANDLE 0x0040u
#define PROCESS_CREATE_PROCESS 0x0080u
#define PROCESS_SET_QUOTA 0x0100u
#define PROCESS_SET_INFORMATION 0x0200u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_SUSPEND_RESUME 0x0800u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

// Process creation flags.
#define DEBUG_PROCESS 0x00000001u
#define DEBUG_ONLY_THIS_PROCESS 0x00000002u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u

// STARTUPINFOW.dwFlags.
#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

typedef struct _STARTUPINFOW
{
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program of the machine as a process: the program is lpApplicationName, else the
// first element of lpCommandLine (quoted, or the shortest run of its blank-separated words
// that names a file; ".exe" is added when it has no extension; a bare name is looked for in
// the caller's program folder, current folder, C:\Windows\System32 and C:\Windows). The
// command line reaches the process as GetCommandLineW gives it. ERROR_FILE_NOT_FOUND for a
// program that does not exist, ERROR_DIRECTORY for a working folder that does not.
// Handles are not inherited and CREATE_SUSPENDED is not supported (ERROR_NOT_SUPPORTED).
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// A process of the machine by id: ERROR_INVALID_PARAMETER when none runs with that id (also
// for the idle process 0), ERROR_ACCESS_DENIED for the System process (4) or a denied access.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// The full 32-bit exit code, STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
// Ends the calling process with the exit code (the host's exit status carries its low byte).
// The static destructors of the program and its libraries run first, on the calling thread,
// while it and its handles still work.
[[noreturn]] void ExitProcess(UINT uExitCode);
DWORD GetProcessId(HANDLE Process);
BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId);
LPWSTR GetCommandLineW();
void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo);

#pragma GCC visibility pop
