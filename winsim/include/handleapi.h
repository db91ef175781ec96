// Handles: closing and the invalid value.
#pragma once

#include "winnt.h"

#pragma GCC visibility push(default)

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

BOOL CloseHandle(HANDLE hObject);

#pragma GCC visibility pop
