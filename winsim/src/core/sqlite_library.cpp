#include "core/sqlite_library.h"

#include "core/machine.h"

#include <dlfcn.h>

#include <string>

namespace winsim::sqlite
{
namespace
{
thread_local int t_ownStoreScopes = 0;
const Library* g_linked = nullptr; // UseLinked's, else null

// Loaded for the layer alone: a program's own copy of SQLite (the product's "sqlite3.dll")
// would otherwise bind its calls and data to this one, and the program's sqlite3_shutdown
// would end the machine's database under it.
void* Open()
{
    // A process that has the host's library already (a test or a benchmark that reads
    // machine.db itself) shares it: one instance of SQLite keeps all of a process's locks on
    // a file, which a second instance's close of the same file would drop.
    if (void* dl = dlopen(WINSIM_SQLITE_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        return dl;
#ifdef WINSIM_SQLITE_OWN_FILE
    // Else the layer's own build of it (winsim/CMakeLists.txt), the cheaper to load.
    if (void* dl = dlopen(WINSIM_SQLITE_OWN_FILE, RTLD_NOW | RTLD_LOCAL))
        return dl;
#endif
    // Else the file the layer was built against, by its full path so that no search is
    // needed; else its name, wherever the system keeps it.
    if (void* dl = dlopen(WINSIM_SQLITE_FILE, RTLD_NOW | RTLD_LOCAL))
        return dl;
    return dlopen(WINSIM_SQLITE_NAME, RTLD_NOW | RTLD_LOCAL);
}

Library Loaded()
{
    void* dl = Open();
    if (!dl)
    {
        const char* why = dlerror();
        throw machine::DbError{SQLITE_CANTOPEN, std::string("cannot load SQLite: ") + (why ? why : WINSIM_SQLITE_NAME)};
    }
    Library lib;
#define WINSIM_SQLITE_RESOLVE(name)                                                                \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(dl, "sqlite3_" #name));                  \
    if (!lib.name)                                                                                 \
        throw machine::DbError{SQLITE_CANTOPEN, "the loaded SQLite has no sqlite3_" #name};
    WINSIM_SQLITE_FUNCTIONS(WINSIM_SQLITE_RESOLVE)
#undef WINSIM_SQLITE_RESOLVE
    return lib;
}

Library Load()
{
    Library lib = g_linked ? *g_linked : Loaded();
    // Before the library's first use, which sets it up: a connection's page cache takes its
    // pages as it reads them, not a block of them at once that the process writes into (and
    // so faults in) whether it reads that many or not; and no allocation takes a mutex to
    // count itself, since nothing of the layer reads SQLite's memory statistics.
    lib.config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    lib.config(SQLITE_CONFIG_MEMSTATUS, 0);
    return lib;
}
} // namespace

const Library& Api()
{
    static const Library lib = Load();
    return lib;
}

void UseLinked(const Library& lib)
{
    g_linked = &lib;
}

OwnStoreScope::OwnStoreScope()
{
    ++t_ownStoreScopes;
}

OwnStoreScope::~OwnStoreScope()
{
    --t_ownStoreScopes;
}

bool OpeningOwnStore()
{
    return t_ownStoreScopes > 0;
}
} // namespace winsim::sqlite
