// The opens of the product's "sqlite3.dll" under the machine's file rules: a file of the
// machine's drives is opened only as far as the calling thread's token may open it with
// CreateFileW (its read-only mark, its DACL, and for a new database or side file, the
// folder's right to add a file, whose descriptor it then gets). A database the caller may
// only read is opened for reading, as SQLite opens a file the system write-protects; one it
// may not read, or a file it may not create, fails the open with SQLITE_CANTOPEN. Other files
// (the layer's own machine.db, temporary files) open as before.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// Teaches the file system `vfs` these rules, once.
void OpenUnderMachineRules(sqlite3_vfs* vfs);
} // namespace winsim::sqlite
