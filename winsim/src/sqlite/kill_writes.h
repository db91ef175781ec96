// The kill switch's count (core/kill_point.h) of the writes of a copy of SQLite that a program
// loads (the product's "sqlite3.dll"): each write, truncation and removal of a file by its unix
// file systems, the journal's removal that commits a transaction included.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// When this process counts its writes: the library whose file systems start at `first` counts
// them from now on.
void CountWrites(sqlite3_vfs* first);
} // namespace winsim::sqlite
