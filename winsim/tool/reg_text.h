// The text forms of `winsim reg`: key names with their root (HKLM or HKEY_LOCAL_MACHINE),
// value types, value data as reg.exe takes it after /d and shows it in a query.
#pragma once

#include <winreg.h>

#include "core/text.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsim::tool::reg
{
struct KeyPath
{
    HKEY root = nullptr;
    std::u16string rootName; // the long form: HKEY_LOCAL_MACHINE
    std::u16string subkey;   // below the root, without leading or trailing backslash
    std::u16string Full() const { return subkey.empty() ? rootName : rootName + u"\\" + subkey; }
};

// "HKLM\Software\X", "HKEY_LOCAL_MACHINE\Software\X" or a root alone; false when the root
// is unknown or the path malformed.
bool ParseKeyPath(std::u16string_view text, KeyPath& path);

// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE (any case).
bool ParseType(std::string_view text, DWORD& type);
// The type's name; other types as "REG_0x<hex>".
std::string TypeName(DWORD type);

// The bytes of /d data of a type: strings with their terminator, multi-strings split at
// `separator` (reg.exe's default is the two characters \0), numbers in decimal or 0x hex,
// binary as hex digit pairs. False with a message when the text does not fit the type.
bool ParseData(DWORD type, std::u16string_view text, std::u16string_view separator, std::string& bytes,
               std::string& error);
// The data as a query shows it (UTF-8).
std::string FormatData(DWORD type, const std::string& bytes);

// Why a value name cannot be one ("the name is 16384 characters long; a value name has at
// most 16383"), or empty when it can: said as the value's fault, not the key's.
std::string ValueNameProblem(std::u16string_view name);

using text::HexDigit;

// UTF-16 text of a string value's bytes, up to its first NUL.
std::u16string StringOf(const std::string& bytes);
std::string BytesOf(std::u16string_view text);
} // namespace winsim::tool::reg
