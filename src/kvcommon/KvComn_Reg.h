// The static registry helpers: one registry task per call (read a value, store a value,
// create a key, delete a value, a key or a whole subtree, copy a subtree), each on its own
// KvCommon::Storage::Registry opened in the view named. They never throw and never log:
// the result is a boolean or the caller's default, and the optional error output gets 0, the
// storage exception's code, or 0x800300FD (STG_E_UNKNOWN) for any other exception. Plain-text
// overloads take null as the empty text (the root itself, the default value).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace KvCommon::Storage::Reg
{
// Queries: the value, or the default (a null default pointer counts as 0) when the key or
// value is missing or of another type or size.
DWORD QueryValue(HKEY root, const std::u16string& path, const std::u16string& name, const DWORD* defaultValue,
                 DWORD view, DWORD* error);
DWORD QueryValue(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* defaultValue, DWORD view, DWORD* error);
std::u16string QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                          const std::u16string& defaultText, DWORD view, DWORD* error);
std::u16string QueryValue(HKEY root, LPCWSTR path, LPCWSTR name, LPCWSTR defaultText, DWORD view,
                          DWORD* error);
std::vector<std::u16string> QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                                       const std::vector<std::u16string>& defaults, DWORD view, DWORD* error);
// A text with the type it is stored as (REG_SZ or REG_EXPAND_SZ) in *type, which is left as it
// is when the default is used.
std::u16string QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                          const std::u16string& defaultText, DWORD* type, DWORD view, DWORD* error);

// Stores into a key created when missing (with the registry key's security attributes, or
// with full access and the default security). A null value pointer fails with 160.
bool StoreValue(HKEY root, const std::u16string& path, const std::u16string& name, const DWORD* value,
                DWORD view, DWORD* error);
bool StoreValue(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* value, DWORD view, DWORD* error);
bool StoreValue(HKEY root, const std::u16string& path, const std::u16string& name, const ULONGLONG* value,
                DWORD view, DWORD* error);
bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const std::u16string& value, DWORD type, DWORD view, DWORD* error);
bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const std::u16string& value, DWORD view, DWORD* error);
bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const DWORD* value, DWORD view, DWORD* error);
bool StoreValueWithAllAccess(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* value, DWORD view,
                             DWORD* error);

// Creates or opens the key with full access. True once created, also when only closing it
// failed (its code is reported).
bool CreateKeyWithAllAccess(HKEY root, LPCWSTR path, DWORD view, DWORD* error);

// Deletes a value. False only when the key cannot be opened; a missing value gives true
// with code 2.
bool DeleteEntry(HKEY root, const std::u16string& path, const std::u16string& name, DWORD view, DWORD* error);
bool DeleteEntry(HKEY root, LPCWSTR path, LPCWSTR name, DWORD view, DWORD* error);

// Deletes the last key of the path, which must have no subkeys. False only when its parent
// cannot be opened; a key that stays (subkeys: 5, missing: 2) gives true with the code.
bool DeleteSection(HKEY root, const std::u16string& path, DWORD view, DWORD* error);

// Deletes the key with its whole subtree, deepest keys first. A missing key counts as
// deleted. An empty path (the root itself) is refused.
bool DeleteAllSection(HKEY root, std::u16string path);

// Copies the source key's values (and with `recursive` its subkeys, before its values) to
// the destination, creating destination keys as values arrive. A missing source copies
// nothing and succeeds. The error output is written only on failure.
bool CopySection(HKEY sourceRoot, const std::u16string& sourcePath, HKEY destinationRoot,
                 const std::u16string& destinationPath, bool recursive, DWORD view, DWORD* error);

// The helpers of CopySection: the names of a key's subkeys or values (appended), and one
// value copied with its type and bytes.
bool EnumKeys(std::vector<std::u16string>& names, HKEY root, const std::u16string& path, DWORD view,
              DWORD* error);
bool EnumValues(std::vector<std::u16string>& names, HKEY root, const std::u16string& path, DWORD view,
                DWORD* error);
bool CopyValue(HKEY sourceRoot, const std::u16string& sourcePath, const std::u16string& sourceName,
               HKEY destinationRoot, const std::u16string& destinationPath,
               const std::u16string& destinationName, DWORD view, DWORD* error);
} // namespace KvCommon::Storage::Reg
