// Loading libraries at run time and finding their exports.
//
// A library file is an ELF shared object under its Windows file name ("KvDbg64.dll"). It may
// export an extern "C" DllMain, called as Windows calls it: DLL_PROCESS_ATTACH when the
// library is loaded (FALSE fails the load with ERROR_DLL_INIT_FAILED), DLL_PROCESS_DETACH
// when its last reference is freed; not for threads. The system modules ("kernel32.dll",
// "advapi32.dll", ...) are built in: their exports are the layer's own functions.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// The reasons DllMain is called with.
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

// Loads a library (or takes one more reference on it) and returns its handle; NULL with
// ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_PROC_NOT_FOUND (an import is missing) or
// ERROR_DLL_INIT_FAILED. A name without a path is searched for; without an extension it
// gets ".dll" (a trailing "." keeps it without one).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);

// Drops one reference; the last one unloads the library.
BOOL FreeLibrary(HMODULE hLibModule);

// The address of an export, or NULL with ERROR_PROC_NOT_FOUND. Names compare exactly.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// The handle of a module already loaded (NULL: the program), without taking a reference.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// The full Windows path of a loaded module (NULL: the program). Returns the length copied
// without the terminator; a buffer too small gets the truncated, terminated path, the
// return value nSize and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

#pragma GCC visibility pop
