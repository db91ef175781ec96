// The own descriptors of folders and files as this process last read them, each kept under
// the state a stat gave of it just before the read. One whose stat still gives that state has
// the descriptor kept, on the file systems that give every change after a stat a change time
// of its own; on others nothing is kept. A change by any process of the machine, or by the
// host, gives it another change time, so a kept entry is never taken for a changed folder or
// file: the worst it can be is stale under a state that was left, and such an entry only
// leads to a read.
#pragma once

#include "core/paths.h"

#include <string>

namespace winsim::files
{
// The kept own descriptor (empty: it had none); false when none is kept.
bool FindKeptSecurity(const paths::EntryState& state, std::string& own);
// Keeps what was read of an own descriptor after the stat that gave `state`.
void KeepSecurity(const paths::EntryState& state, const std::string& own);
} // namespace winsim::files
