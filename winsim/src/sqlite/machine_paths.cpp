// The product's "sqlite3.dll" is a copy of the host's SQLite under its Windows name; its
// programs hand it Windows paths ("C:\Program Files\...\rxclevent.db"). Before the library is
// loaded, every file system of SQLite learns to name files by the machine's paths: a Windows
// path becomes its host path under the machine's drives, any other name is used as before;
// and to open the machine's files under its file rules (sqlite/machine_open.h). Every other
// file operation stays SQLite's own.
//
// The copy finds its file systems through the host's SQLite, which the layer itself uses and
// which, loaded first into the global scope, provides the copy's calls between its own
// exported functions (it is not linked to bind them to itself): a name of a file system, in
// the open's arguments or in a "file:" name's "vfs=", is looked up among the host's, and the
// copy's initialisation registers the host's file systems anew. So the host's file systems
// themselves are taught, which no registration undoes, and the copy opens and locks the
// machine's files through them whichever it names. A copy under another name, loaded before
// the host's, binds to itself: its own file systems are taught then. The in-memory one is
// left as it is: it holds no file, and hands the rest to the default one.
#include "core/machine.h"
#include "core/paths.h"
#include "core/sqlite_library.h"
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
        if (std::strcmp(vfs->zName, "memdb") == 0 || !winsim::sqlite::KeepHostMethods(vfs))
            continue;
        vfs->xFullPathname = &FullPathname;
        winsim::sqlite::OpenUnderMachineRules(vfs);
    }
}

// Before "sqlite3.dll" is loaded, the host's SQLite is, so that the copy binds to it; once any
// library that is a copy of SQLite (by any name) is loaded, the host's file systems and the
// copy's own, which it has when it bound to itself, are taught.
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
        // no host SQLite: a copy keeps file systems of its own, taught below
    }
    if (find)
        Teach(reinterpret_cast<decltype(&sqlite3_vfs_find)>(find)(nullptr));
}

const bool kWatching = winsim::loader::AddLibraryLoadHook(&OnLibraryLoad);
} // namespace
