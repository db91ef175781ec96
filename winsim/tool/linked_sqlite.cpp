// The static `winsim` has SQLite linked into itself and loads no shared library: the layer
// takes these functions for machine.db.
#include "core/sqlite_library.h"

namespace
{
#define WINSIM_SQLITE_LINKED(name) .name = &::sqlite3_##name,
constinit const winsim::sqlite::Library kLinked{WINSIM_SQLITE_FUNCTIONS(WINSIM_SQLITE_LINKED)};
#undef WINSIM_SQLITE_LINKED

const bool kHandedOver = (winsim::sqlite::UseLinked(kLinked), true);
} // namespace
