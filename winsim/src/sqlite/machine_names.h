// The names the product's "sqlite3.dll" is given, as the machine sees them. A program of the
// machine names files as a Windows program does: a name is a Windows path, relative ones
// against the process's current directory; the host paths SQLite makes of them itself (its
// full path names, a database's journal, log and shared-memory names) are taken for the
// Windows paths they map from. A name outside the machine's drives names nothing.
#pragma once

#include "core/paths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace winsim::sqlite
{
// Whether the calling thread's calls of SQLite's file systems go by the machine's rules: those
// of a program of the machine, except the layer's own opens of machine.db
// (core/sqlite_library.h). A program started from the host uses its host files as it asks.
bool UnderMachineRules();

// "X:\..." or "X:/...": a path of the machine's drives, for a program of the host too.
bool IsWindowsPath(const char* name);

// The Windows path of a name, or nothing for a name outside the machine's drives.
std::optional<std::u16string> MachineName(const char* name);

// MachineName, mapped (paths::Map): false for a name that names nothing of the machine.
bool MapMachineName(const char* name, paths::Mapped& mapped);
} // namespace winsim::sqlite
