// The file system the machine's own database (machine.db) is opened through: SQLite's default
// one, except that each frame appended to the database's write-ahead log is written in one
// system call instead of two. SQLite writes a frame as its 24-byte header and then, at once,
// its page; the header is held until its page comes and both go out together. Every change of
// the machine writes a frame per page it changes, and a system call is the dearest part of
// a frame here.
#pragma once

#include "core/sqlite_library.h"

namespace winsim::sqlite
{
inline constexpr const char* kStoreVfsName = "winsim-store";

// The file system's name, registered with `lib` on the first call; null (the default file
// system) when it could not be registered.
const char* StoreVfs(const Library& lib);
} // namespace winsim::sqlite
