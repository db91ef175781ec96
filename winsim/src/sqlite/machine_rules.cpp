// The product's "sqlite3.dll" is a copy of the host's SQLite under its Windows name; its
// programs hand it Windows paths ("C:\Program Files\...\rxclevent.db"). Before the library is
// loaded, every file system of SQLite is taught the machine's rules: each method that names,
// opens, makes, deletes or looks at a file, or loads a library, is replaced by one that gives
// a program of the machine the answer of the layer's own functions under the calling
// thread's token (sqlite/machine_methods.h), and the files it opens keep the machine's methods
// where they make, map or delete another file (sqlite/ruled_files.h). A name outside the
// machine's drives names nothing. The methods that touch no file (randomness, sleep, time, the
// last error, the table of system calls, which only hands a program its own calls) stay
// SQLite's own. A program started from the host keeps SQLite's own methods, except that its
// Windows paths name the machine's files too.
//
// The layer's own SQLite is loaded for the layer alone (core/sqlite_library.h), and a program
// of the machine has no other in its global scope, so the copy, which is not linked to bind
// its calls between its own exported functions, finds them in itself: its file systems are its
// own, and they are taught once it is loaded, whatever its name. The layer's own file systems
// are taught too, before the copy is loaded, so that the two instances name and open the
// machine's files alike. The in-memory one is left as it is: it holds no file, and hands the
// rest to the default one; so is the one machine.db is opened through (core/store_vfs.h),
// which hands every file and name to the default one's own methods.
#include "core/host_vfs.h"
#include "core/machine.h"
#include "core/sqlite_library.h"
#include "core/store_vfs.h"
#include "core/text.h"
#include "loader/module_table.h"
#include "sqlite/kill_writes.h"
#include "sqlite/machine_methods.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace
{
// Teaches the file systems of the list that starts at `first` the machine's rules, each once.
void Teach(sqlite3_vfs* first)
{
    namespace sqlite = winsim::sqlite;
    for (sqlite3_vfs* vfs = first; vfs; vfs = vfs->pNext)
    {
        if (std::strcmp(vfs->zName, "memdb") == 0 || std::strcmp(vfs->zName, sqlite::kStoreVfsName) == 0 ||
            !sqlite::KeepHostMethods(vfs))
            continue;
        vfs->xOpen = &sqlite::Open;
        vfs->xDelete = &sqlite::Delete;
        vfs->xAccess = &sqlite::Access;
        vfs->xFullPathname = &sqlite::FullPathname;
        if (vfs->xDlOpen)
        {
            vfs->xDlOpen = &sqlite::DlOpen;
            vfs->xDlError = &sqlite::DlError;
            vfs->xDlSym = &sqlite::DlSym;
            vfs->xDlClose = &sqlite::DlClose;
        }
    }
}

// Before "sqlite3.dll" is loaded, and once any library that is a copy of SQLite (by any name)
// is loaded, the layer's file systems are taught; at the load, the copy's own too.
void OnLibraryLoad(std::u16string_view fileName, void* dl)
{
    void* find = dl ? dlsym(dl, "sqlite3_vfs_find") : nullptr;
    if (dl ? !find : !winsim::text::EqualNoCase(fileName, u"sqlite3.dll"))
        return;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    sqlite3_vfs* own = nullptr;
    try
    {
        own = winsim::sqlite::Api().vfs_find(nullptr);
        Teach(own);
    }
    catch (const winsim::machine::DbError&)
    {
        // the layer has no SQLite: the copy's file systems are taught below
    }
    if (find)
    {
        sqlite3_vfs* copy = reinterpret_cast<decltype(&sqlite3_vfs_find)>(find)(nullptr);
        Teach(copy);
        if (copy != own) // the layer's own writes are its store's
            winsim::sqlite::CountWrites(copy);
    }
}

const bool kWatching = winsim::loader::AddLibraryLoadHook(&OnLibraryLoad);
} // namespace
