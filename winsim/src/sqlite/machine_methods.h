// The methods every file system of SQLite gets in place of its own (sqlite/machine_rules.cpp).
// Under the machine's rules (sqlite/machine_names.h) each gives the answer of the layer's
// function a Windows SQLite calls under the calling thread's token; otherwise each hands the
// call to the file system's own method (core/host_vfs.h).
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// Opens as CreateFileW (sqlite/file_rules.h DecideOpen); a temporary file (no name) is named
// in the caller's temporary folder (sqlite/temp_names.h); the file keeps the machine's methods
// (sqlite/ruled_files.h). A name outside the drives, or an open refused: SQLITE_CANTOPEN.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);
// Deletes as DeleteFileW: SQLITE_IOERR_DELETE where it refuses, SQLITE_IOERR_DELETE_NOENT for
// a file that is not there (none outside the drives is).
int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder);
// Whether a file exists, or may be read, or read and written, as the caller's token has it: a
// file it may not see the attributes of does not exist, nor does any outside the drives.
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out);
// The host path of a Windows path (for every program); SQLITE_CANTOPEN for a name outside the
// drives under the rules.
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out);
// Libraries as LoadLibraryW, GetProcAddress and FreeLibrary load, find and free them: a
// library by its name is searched for as Windows searches, one by its path must be of the
// drives and executable to the caller.
void* DlOpen(sqlite3_vfs* vfs, const char* name);
void DlError(sqlite3_vfs* vfs, int size, char* out);
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void);
void DlClose(sqlite3_vfs* vfs, void* library);
} // namespace winsim::sqlite
