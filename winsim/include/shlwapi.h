// Path helpers of the shell's light-weight utility library.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// The file-name part of a path: what follows its last "\", "/" or ":" (a separator that ends
// the path is not counted, so "C:\dir\" gives "dir\"); the whole path when it holds none.
LPCSTR PathFindFileNameA(LPCSTR pszPath);
LPCWSTR PathFindFileNameW(LPCWSTR pszPath);

#pragma GCC visibility pop
