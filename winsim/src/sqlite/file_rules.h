// What the calling thread may do with a file of the machine's drives through SQLite's file
// systems, as the Windows file functions decide it under its token. Each answers
// ERROR_SUCCESS or the Windows error the function would give (ERROR_ACCESS_DENIED).
#pragma once

#include "core/paths.h"

#include <string>

namespace winsim::sqlite
{
// An open as CreateFileW decides it, `flags` being SQLite's: on a file that exists, writing
// needs the file not marked read-only and its DACL's write rights, else it is opened for
// reading, as SQLite opens a file the system write-protects (`flags` narrowed); reading needs
// the DACL's read rights; an open that deletes the file when it closes needs the right to
// delete it (DecideDelete). A file to be made needs the folder's right to add one and gets the
// descriptor the folder passes on (`sd`, to be stored once it is made).
DWORD DecideOpen(const paths::Mapped& mapped, int& flags, std::string& sd);

// Writing a file (reading it too), or making it when it is missing (`sd` as above).
DWORD DecideWrite(const paths::Mapped& mapped, std::string& sd);

// Reading a file that exists.
DWORD DecideRead(const paths::Mapped& mapped);

// Deleting a file as DeleteFileW decides it: no folder, not marked read-only, and DELETE on it
// or FILE_DELETE_CHILD on its folder.
DWORD DecideDelete(const paths::Mapped& mapped);

// Making a folder in the folder that holds `mapped`'s last name.
DWORD DecideNewFolderBeside(const paths::Mapped& mapped);
} // namespace winsim::sqlite
