// The thread's last-error code.
#pragma once

#include "winnt.h"

#pragma GCC visibility push(default)

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

#pragma GCC visibility pop
