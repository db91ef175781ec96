// Shell folder functions.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// CSIDL values of the folders SHGetFolderPathW resolves.
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000

// SHGetFolderPathW's flags.
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The path of a known folder of the current user (C:\Users\<name>\..., or the system profile
// under C:\Windows\System32\config for SYSTEM), without a trailing backslash, in a buffer the
// caller frees with CoTaskMemFree (null on failure). S_OK; E_INVALIDARG for a folder the
// machine does not know, a null output, or a token (only the current user is resolved). The
// folder need not exist: the flags are accepted and nothing is created.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath);

// The same by CSIDL value, into a buffer of MAX_PATH characters: S_OK, or E_INVALIDARG for a
// CSIDL the machine does not resolve or a null buffer.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Creates a folder with every missing parent; ERROR_SUCCESS or the Windows error.
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa);

#pragma GCC visibility pop
