// User environment ("userenv.dll"): the environment block of a user's token.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// A block of "NAME=value" strings, sorted without case, each NUL-terminated, ending with an
// empty string; freed with DestroyEnvironmentBlock.
BOOL CreateEnvironmentBlock(LPVOID* lpEnvironment, HANDLE hToken, BOOL bInherit);
BOOL DestroyEnvironmentBlock(LPVOID lpEnvironment);

#pragma GCC visibility pop
