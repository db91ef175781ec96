// The opens of the product's "sqlite3.dll" under the machine's file rules: a file of the
// machine's drives is opened only as far as the calling thread's token may open it with
// CreateFileW (its read-only mark, its DACL, and for a new database or side file, the
// folder's right to add a file, whose descriptor it then gets). A database the caller may
// only read is opened for reading, as SQLite opens a file the system write-protects; one it
// may not read, or a file it may not create, fails the open with SQLITE_CANTOPEN. A program
// of the machine names no file outside the drives (SQLITE_CANTOPEN), as a Windows program
// names none outside its file systems; the layer's own opens of machine.db
// (core/sqlite_library.h) and temporary files open as before, and so does every file of a
// program started from the host.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// Teaches the file system `vfs`, whose methods are kept (sqlite/host_methods.h), these
// rules, once.
void OpenUnderMachineRules(sqlite3_vfs* vfs);
} // namespace winsim::sqlite
