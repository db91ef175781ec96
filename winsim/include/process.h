// The runtime library's thread creation.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

typedef unsigned(WINAPI* _beginthreadex_proc_type)(void*);

// A thread that runs start_address(arglist); the thread's handle, or 0 with errno set.
// initflag may be CREATE_SUSPENDED. The handle is closed with CloseHandle.
uintptr_t _beginthreadex(void* security, unsigned stack_size, _beginthreadex_proc_type start_address, void* arglist,
                         unsigned initflag, unsigned* thrdaddr);

#pragma GCC visibility pop
