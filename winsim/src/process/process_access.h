// Who may open which process: the access check of OpenProcess. It runs in the calling process
// against its own token and the target's record (user, session and token description from the
// process table); the security area gives it its rules.
#pragma once

#include "server/process_record.h"

#include <winnt.h>

namespace winsim::process
{
// ERROR_SUCCESS with the granted rights (MAXIMUM_ALLOWED: every right that would be granted),
// or ERROR_ACCESS_DENIED.
DWORD CheckProcessAccess(const server::ProcessRecord& target, ACCESS_MASK desired, ACCESS_MASK& granted);
} // namespace winsim::process
