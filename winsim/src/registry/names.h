// Key paths and names as the registry functions take them.
#pragma once

#include <winnt.h>

#include <string>
#include <string_view>
#include <vector>

namespace winsim::registry
{
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
// How many levels a key may lie below its hive (HKEY_LOCAL_MACHINE, HKEY_USERS).
inline constexpr size_t kMaxKeyDepth = 512;

// Splits a subkey path into its names. A null or empty path names the key itself; one
// trailing backslash names the same key. ERROR_SUCCESS, or ERROR_BAD_PATHNAME for a leading
// backslash or an empty name inside the path, ERROR_INVALID_PARAMETER for a name longer than
// a key name may be.
DWORD SplitPath(const char16_t* path, std::vector<std::u16string>& names);

// The text of a possibly null name (null is the empty name: the key's default value).
std::u16string_view NameOf(const char16_t* name);
} // namespace winsim::registry
