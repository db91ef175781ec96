// Whether the calling thread may run a program's image, as CreateProcessW checks it before
// it starts the program (files::CheckExecute).
#pragma once

#include <winnt.h>

#include "server/process_record.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace winsim::process
{
// ERROR_SUCCESS or ERROR_ACCESS_DENIED. A process that has not built its token yet (and does
// not impersonate) would build it only for this check, from its account and session, which
// is what the machine server builds one from: the server answers, and the process saves
// loading the machine's database. When the server cannot tell, the process checks itself.
DWORD CheckMayRun(const std::filesystem::path& host);
// Whether a process that is to run as `user` (empty: the machine's first user) in `session`
// may run the image: checked under a token of that user, as Windows opens the image under the
// token the new process gets, not its creator's (for the caller's own user and session, while
// it has built no token and does not impersonate, that token is the one CheckMayRun checks
// under). ERROR_SUCCESS, ERROR_ACCESS_DENIED, or ERROR_INTERNAL_ERROR when no token can be
// built for the user.
DWORD CheckMayRunAs(const std::filesystem::path& host, const std::u16string& user, uint32_t session);
// Whether the server answers the check for a process to run as `user` in `session` (no user:
// the caller's check, CheckMayRun): the caller's own user and session, while it has built no
// token and does not impersonate. Its start can then carry the check
// (server::CreateProcessRequest::checkExecute).
bool ServerChecksExecute(const std::optional<std::u16string>& user, uint32_t session);

// For the machine server: runs `check` while the calling thread impersonates a primary token
// of the caller's account in its session (the one the caller builds itself); its answer, or
// ERROR_INTERNAL_ERROR when no token can be built or the check throws.
DWORD CheckAsCaller(const server::ProcessIdentity& caller, const std::function<DWORD()>& check);
} // namespace winsim::process
