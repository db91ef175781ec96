// The product's "sqlite3.dll" is a copy of the host's SQLite under its Windows name; its
// programs hand it Windows paths ("C:\Program Files\...\rxclevent.db"). Before the library is
// loaded, every file system of SQLite learns to name files by the machine's paths: a Windows
// path becomes its host path under the machine's drives, any other name is used as before;
// and to open the machine's files under its file rules (sqlite/machine_open.h). Every other
// file operation stays SQLite's own.
//
// The layer's own SQLite is loaded for the layer alone (core/sqlite_library.h), and a program
// of the machine has no other in its global scope, so the copy, which is not linked to bind
// its calls between its own exported functions, finds them in itself: its file systems are its
// own, and they are taught once it is loaded, whatever its name. The layer's own file systems
// are taught too, before the copy is loaded, so that the two instances name and open the
// machine's files alike. The in-memory one is left as it is: it holds no file, and hands the
// rest to the default one; so is the one machine.db is opened through (core/store_vfs.h),
// which hands every file and name to the default one.
#include "core/machine.h"
#include "core/paths.h"
#include "core/sqlite_library.h"
#include "core/store_vfs.h"
#include "core/text.h"
#include "loader/module_table.h"
#include "sqlite/host_methods.h"
#include "sqlite/machine_open.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace
{
// "X:\..." or "X:/...": a path of the machine's drives.
bool IsWindowsPath(const char* name)
{
    return name && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' &&
           (name[2] == '\\' || name[2] == '/');
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    if (!IsWindowsPath(name))
    {
        const auto hostFullPathname = winsim::sqlite::HostMethodsOf(vfs).fullPathname;
        return hostFullPathname ? hostFullPathname(vfs, name, size, out) : SQLITE_CANTOPEN;
    }
    std::filesystem::path host;
    DWORD error = 0;
    if (!winsim::paths::ToHost(winsim::text::FromUtf8(name), host, error))
        return SQLITE_CANTOPEN;
    const std::string text = host.string();
    if (static_cast<int>(text.size()) + 1 > size)
        return SQLITE_CANTOPEN;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return SQLITE_OK;
}

// Teaches the file systems of the list that starts at `first` the machine's paths and file
// rules, each once.
void Teach(sqlite3_vfs* first)
{
    for (sqlite3_vfs* vfs = first; vfs; vfs = vfs->pNext)
    {
        if (std::strcmp(vfs->zName, "memdb") == 0 || std::strcmp(vfs->zName, winsim::sqlite::kStoreVfsName) == 0 ||
            !winsim::sqlite::KeepHostMethods(vfs))
            continue;
        vfs->xFullPathname = &FullPathname;
        winsim::sqlite::OpenUnderMachineRules(vfs);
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
    try
    {
        Teach(winsim::sqlite::Api().vfs_find(nullptr));
    }
    catch (const winsim::machine::DbError&)
    {
        // the layer has no SQLite: the copy's file systems are taught below
    }
    if (find)
        Teach(reinterpret_cast<decltype(&sqlite3_vfs_find)>(find)(nullptr));
}

const bool kWatching = winsim::loader::AddLibraryLoadHook(&OnLibraryLoad);
} // namespace
