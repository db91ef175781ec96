// Whether the calling thread may run a program's image, as CreateProcessW checks it before
// it starts the program (files::CheckExecute).
#pragma once

#include <winnt.h>

#include <filesystem>

namespace winsim::process
{
// ERROR_SUCCESS or ERROR_ACCESS_DENIED. A process that has not built its token yet (and does
// not impersonate) would build it only for this check, from its account and session, which
// is what the machine server builds one from: the server answers, and the process saves
// loading the machine's database. When the server cannot tell, the process checks itself.
DWORD CheckMayRun(const std::filesystem::path& host);
} // namespace winsim::process
