// The own descriptors of folders as this process last read them, each kept under the state a
// stat gave of its folder just before the read. A folder whose stat still gives that state
// has the descriptor kept, on the file systems that give every change after a stat a change
// time of its own; on others nothing is kept. A change by any process of the machine, or by
// the host, gives the folder another change time, so a kept entry is never taken for a
// changed folder: the worst it can be is stale under a state the folder has left, and such an
// entry only leads to a read.
#pragma once

#include "core/paths.h"

#include <string>

namespace winsim::files
{
// The kept own descriptor of the folder (empty: it had none); false when none is kept.
bool FindFolderSecurity(const paths::FolderState& folder, std::string& own);
// Keeps what was read of the folder's own descriptor after the stat that gave `folder`.
void KeepFolderSecurity(const paths::FolderState& folder, const std::string& own);
} // namespace winsim::files
