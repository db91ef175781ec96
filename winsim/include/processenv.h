// The calling process's environment variables.
#pragma once

#include "winnt.h"

#pragma GCC visibility push(default)

// The variable's value into the buffer: the characters stored (without the terminating null),
// the size needed (with it) when the buffer is too small, or 0 with ERROR_ENVVAR_NOT_FOUND.
// Names compare without case.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

#pragma GCC visibility pop
