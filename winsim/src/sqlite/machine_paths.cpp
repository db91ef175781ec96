// The product's "sqlite3.dll" is a copy of the host's SQLite under its Windows name; its
// programs hand it Windows paths ("C:\Program Files\...\rxclevent.db"). Before the library is
// loaded, SQLite's default file system learns to name files by the machine's paths: a
// Windows path becomes its host path under the machine's drives, any other name is used as
// before; and to open the machine's files under its file rules (sqlite/machine_open.h).
// Every other file operation stays SQLite's own.
//
// The copy finds its file systems through the host's SQLite, which the layer itself uses and
// which, loaded first into the global scope, provides the copy's calls between its own
// exported functions (it is not linked to bind them to itself); the copy's initialisation registers the host's file
// systems anew. So the host's default file system itself is taught the paths, which no
// registration undoes, and both open and lock the machine's files through it.
#include "core/machine.h"
#include "core/paths.h"
#include "core/sqlite_library.h"
#include "core/text.h"
#include "loader/module_table.h"
#include "sqlite/machine_open.h"

#include <cstring>
#include <mutex>
#include <string>

namespace
{
int (*g_hostFullPathname)(sqlite3_vfs*, const char*, int, char*) = nullptr;

// "X:\..." or "X:/...": a path of the machine's drives.
bool IsWindowsPath(const char* name)
{
    return name && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' &&
           (name[2] == '\\' || name[2] == '/');
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    if (!IsWindowsPath(name))
        return g_hostFullPathname(vfs, name, size, out);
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

void OnLibraryLoad(std::u16string_view fileName)
{
    if (!winsim::text::EqualNoCase(fileName, u"sqlite3.dll"))
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = nullptr;
        try
        {
            vfs = winsim::sqlite::Api().vfs_find(nullptr);
        }
        catch (const winsim::machine::DbError&)
        {
            return; // no host SQLite: the copy keeps file systems of its own
        }
        if (!vfs || vfs->xFullPathname == &FullPathname)
            return;
        g_hostFullPathname = vfs->xFullPathname;
        vfs->xFullPathname = &FullPathname;
        winsim::sqlite::OpenUnderMachineRules(vfs);
    });
}

const bool kWatching = winsim::loader::AddLibraryLoadHook(&OnLibraryLoad);
} // namespace
