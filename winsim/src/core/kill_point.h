// A fault for the tests of what a killed program leaves behind. With
// WINSIM_KILL_BEFORE=<image file name>:<N> in its environment, the process whose image has that
// file name (any case) is killed as kill -9 kills it, with no clean-up of any kind, right before
// its N-th write: its writes are counted together from its start, each commit to the machine's
// store, each write, truncation or removal of a file by a copy of SQLite a program loads (the
// product's "sqlite3.dll"), and each request to the machine server. It says so on its standard
// error first ("winsim: killed before write 17 (a request to the server)"), so that a test tells
// a run it killed from one that ended. The variable passes on to the programs the process starts,
// which count only when they are the image it names. Without it nothing is counted.
#pragma once

#include "core/internal_export.h"

namespace winsim::kill_point
{
enum class Kind
{
    Store,    // a commit to machine.db
    Database, // a write of the product's SQLite
    Request,  // a request to the machine server
};

// Whether this process counts its writes.
WINSIM_INTERNAL bool Armed();
// Counts one write of the kind, and kills the process when it is the N-th.
WINSIM_INTERNAL void Before(Kind kind);
} // namespace winsim::kill_point
