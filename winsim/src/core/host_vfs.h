// The methods each file system of SQLite had before the machine's rules (sqlite/) took their
// place, kept once per file system: the rules hand a call on to them, and the machine's own
// database (core/store_vfs.h), which the rules do not govern, goes to them directly.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// Keeps a copy of `vfs` as it is now; false (nothing kept) when it was kept before.
bool KeepHostMethods(const sqlite3_vfs* vfs);
// The kept copy of `vfs`, else `vfs` itself: its methods are called with `vfs` as their file
// system.
const sqlite3_vfs* HostMethodsOf(const sqlite3_vfs* vfs);
} // namespace winsim::sqlite
