// The host side of library files: ELF shared objects opened with dlopen.
#pragma once

#include <winnt.h>

#include <filesystem>

namespace winsim::loader
{
// True when the file is an ELF shared object this process could load (its class, byte
// order and machine are the host's).
bool IsLoadableElf(const std::filesystem::path& file);

// The Windows error of a failed dlopen, from its message: a missing dependency is
// ERROR_MOD_NOT_FOUND, a missing import ERROR_PROC_NOT_FOUND, anything else
// ERROR_BAD_EXE_FORMAT.
DWORD DlopenError(const char* message);

// The address of a symbol that the object itself defines, or null: unlike dlsym it does not
// find what the object's dependencies define, as a Windows module exports only its own.
void* OwnSymbol(void* dl, const char* name);
} // namespace winsim::loader
