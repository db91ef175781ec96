// The thread's last-error code.
#pragma once

#include "winnt.h"

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
