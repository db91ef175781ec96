// The files the machine's rules opened for a program of the machine (sqlite/machine_open.h).
// Their methods (sqlite3_io_methods) are SQLite's own, which work on the host file as it was
// opened, except those that make, map or delete another file beside it, which the caller's
// token decides (sqlite/file_rules.h):
//   - the shared-memory index of a database's log ("-shm"): mapped for writing only where the
//     caller may write it or make it, else for reading only (a database opened for a caller
//     who could not write the index then was told so in its name's "readonly_shm"), and
//     deleted with the log only where the caller may delete it; one it may neither read nor
//     make fails the mapping with SQLITE_CANTOPEN;
//   - the lock folder of the "unix-dotfile" file system ("<db>.lock"): a lock is taken only
//     where the caller may make a folder beside the database, else it is busy, as a lock is
//     that the system refuses;
//   - the temporary name a file hands out (SQLITE_FCNTL_TEMPFILENAME): one in the caller's
//     temporary folder (sqlite/temp_names.h).
#pragma once

#include <sqlite3.h>

#include <string>

namespace winsim::sqlite
{
struct RuledFile
{
    std::u16string windows; // the file's Windows path
    // The name its host open is given when the rules make one (empty: SQLite's own name):
    // as SQLite lays a database's name out, four zero bytes, the path, a zero, the URI
    // parameters as name and value each ending in a zero, and a zero.
    std::string name;
    bool readOnlyIndex = false; // its name asks for its shared-memory index to be read only
    bool dotLocks = false;      // opened through "unix-dotfile"
    int maxPathname = 0;        // its file system's longest name
};

// Keeps the record of a file about to be opened at `file`; the name the open is to be given:
// the record's, which lives as long as the file, else `name`.
const char* KeepRuledFile(sqlite3_file* file, RuledFile record, const char* name);
// Forgets the record of a file whose open failed.
void ForgetRuledFile(sqlite3_file* file);
// Gives a file just opened by SQLite's own method the machine's methods in its place.
void GiveMachineMethods(sqlite3_file* file, bool dotLocks);

// The name laid out as SQLite lays out a database's: `path`, with the URI parameters of
// `parameters` (a database's name as SQLite gave it, or null) and "readonly_shm=1" when asked.
std::string LaidOutName(const std::string& path, const char* parameters, bool readOnlyIndex);
} // namespace winsim::sqlite
