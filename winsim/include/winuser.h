// The user interface: per-thread message queues (posting, peeking, getting, dispatching and
// waiting for messages). A thread gets its queue on its first call of these functions.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

typedef struct tagMSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
} MSG, *PMSG, *LPMSG;

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_TIMER 0x0113u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// PeekMessageW options.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Queue-status flags: what wakes MsgWaitForMultipleObjects.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// Posts to a thread of this process that has a queue; ERROR_INVALID_THREAD_ID otherwise,
// ERROR_NOT_ENOUGH_QUOTA when 10000 messages wait already.
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code, delivered once no other posted message is waiting.
void PostQuitMessage(int nExitCode);
// hWnd: null for every message of the thread, (HWND)-1 for thread messages only, else that
// window's. Both filter bounds 0: every message; WM_QUIT passes every filter.
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Waits for a message: 0 for WM_QUIT, -1 on failure, otherwise non-zero.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window procedure of the message's window; a thread message (no window) is not
// dispatched and gives 0.
LRESULT DispatchMessageW(const MSG* lpMsg);
// As WaitForMultipleObjects (at most MAXIMUM_WAIT_OBJECTS - 1 handles), and also returns
// WAIT_OBJECT_0 + nCount when input of dwWakeMask arrived in the queue since the thread last
// looked at it.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
