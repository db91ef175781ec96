// The methods each file system of SQLite had before the machine's rules took their place
// (sqlite/machine_open.h, the path mapping of machine_paths.cpp), kept once per file system
// for the rules to hand a call on to.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
struct HostMethods
{
    decltype(sqlite3_vfs::xOpen) open = nullptr;
    decltype(sqlite3_vfs::xFullPathname) fullPathname = nullptr;
};

// Keeps the methods `vfs` has now; false (nothing kept) when they were kept before.
bool KeepHostMethods(sqlite3_vfs* vfs);
// The kept methods of `vfs`; null methods for one never kept.
HostMethods HostMethodsOf(const sqlite3_vfs* vfs);
} // namespace winsim::sqlite
