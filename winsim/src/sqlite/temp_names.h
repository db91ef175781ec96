// Temporary files of the product's "sqlite3.dll" for a program of the machine: SQLite names
// them, as it does on Windows, in the caller's temporary folder (its profile's
// "AppData\Local\Temp", made when missing), not in a folder of the host or one a program
// names (PRAGMA temp_store_directory), so that they are made under the caller's token where
// it may make them.
#pragma once

#include <string>

namespace winsim::sqlite
{
// A new name ("etilqs_" and 16 random hexadecimal digits) in the calling thread's temporary
// folder; empty when the folder cannot be made.
std::u16string TempName();
} // namespace winsim::sqlite
