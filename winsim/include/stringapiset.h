// Conversion between UTF-16 and the code pages of the machine (CP_UTF8, CP_ACP, CP_THREAD_ACP,
// CP_OEMCP: all UTF-8 here).
//
// Sizing: a call with an output size of 0 returns the size the output needs; with an input
// length of -1 the input's terminator is converted too and counted. An invalid sequence
// becomes U+FFFD unless the ERR_INVALID_CHARS flag asks for failure. Failures return 0 with
// the last error: ERROR_INVALID_PARAMETER (null or zero-length input, negative sizes, an
// output that is the input, an unknown code page, a default character for UTF-8),
// ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER or ERROR_NO_UNICODE_TRANSLATION.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
#include "winnls.h"

#pragma GCC visibility push(default)

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

#pragma GCC visibility pop
