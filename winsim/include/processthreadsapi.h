// Processes and threads: the current ones, thread creation and control, and (with the
// machine's process table) the machine's processes.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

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
// Only a thread that has not started yet can be terminated here: it never runs and ends with
// the given exit code. A running thread cannot be stopped from outside (ERROR_NOT_SUPPORTED).
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
// STILL_ACTIVE while the thread runs (or has not started).
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
