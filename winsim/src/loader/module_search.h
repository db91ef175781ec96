// Where a module name given to LoadLibraryW or GetModuleHandleW leads. A name without a
// path ("advapi32", "KvDbg64.dll") is a built-in module, else a library already loaded
// under that file name, else (when searching) the first file of that name in the program's
// folder, the system folder, the Windows folder and the current folder. A path names one
// file; a system module's name in the system folder is the built-in module.
#pragma once

#include "loader/module_table.h"

#include <winnt.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winsim::loader
{
struct Location
{
    Module* module = nullptr;   // a module in the table already
    std::u16string path;        // else the library file: its full Windows path
    std::filesystem::path host; // and the host file behind it
};

// False with ERROR_MOD_NOT_FOUND when the name leads nowhere (without search: to no module
// in the table). Call with the loader lock held.
bool Locate(std::u16string_view name, bool search, Location& where, DWORD& error);

// The identity of a regular file, or nothing.
std::optional<FileId> IdOf(const std::filesystem::path& host);
} // namespace winsim::loader
