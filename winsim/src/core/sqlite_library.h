// SQLite, loaded on the first use of the machine's database instead of at the start of every
// program that links the layer: most programs of the machine never open machine.db
// themselves, and binding SQLite was most of what a start cost beyond a plain program's.
#pragma once

#include <sqlite3.h>

namespace winsim::sqlite
{
// The functions the layer calls, each under its name without the "sqlite3_" prefix.
#define WINSIM_SQLITE_FUNCTIONS(X)                                                                 \
    X(bind_blob) X(bind_int64) X(bind_null) X(bind_text) X(bind_text16) X(busy_timeout)            \
    X(changes) X(clear_bindings) X(commit_hook) X(close_v2) X(column_blob) X(column_bytes) X(column_bytes16)      \
    X(column_int64) X(column_text) X(column_text16) X(column_type) X(config) X(errmsg) X(errstr)   \
    X(exec) X(file_control) X(finalize) X(free) X(get_autocommit) X(open_v2) X(prepare_v2)         \
    X(reset) X(step) X(system_errno) X(txn_state) X(vfs_find) X(vfs_register)                     \
    X(wal_checkpoint_v2) X(wal_hook)

struct Library
{
#define WINSIM_SQLITE_POINTER(name) decltype(&::sqlite3_##name) name = nullptr;
    WINSIM_SQLITE_FUNCTIONS(WINSIM_SQLITE_POINTER)
#undef WINSIM_SQLITE_POINTER
};

// The library, loaded on the first call for the layer alone (a copy that a program loads
// stays its own); throws machine::DbError when it cannot be loaded.
const Library& Api();

// A program with SQLite linked into itself (the static `winsim` tool, which loads no shared
// library) hands its functions over before its first use of machine.db: Api() then answers
// with them and loads nothing.
void UseLinked(const Library& lib);

// While alive, the calling thread opens the machine's own database (machine.db and its log):
// the file rules that the product's copy of SQLite puts on a program of the machine
// (sqlite/machine_open.h), which names no file outside the machine's drives, let it through.
class OwnStoreScope
{
public:
    OwnStoreScope();
    ~OwnStoreScope();
    OwnStoreScope(const OwnStoreScope&) = delete;
    OwnStoreScope& operator=(const OwnStoreScope&) = delete;
};
// True within an OwnStoreScope of the calling thread.
bool OpeningOwnStore();
} // namespace winsim::sqlite
