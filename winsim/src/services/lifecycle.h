// What the manager keeps true about a service between requests: the status of a service
// whose process has ended says stopped, and a service marked for deletion goes once it is
// stopped and no process holds a handle to it any more.
#pragma once

#include "services/config_store.h"
#include "services/status_store.h"

namespace winsim::services
{
// True for the types that run in a process of their own (drivers change state without one).
bool RunsInProcess(DWORD type);

// Makes the status that of a stopped service with these exit codes.
void MarkStopped(Status& status, DWORD win32Exit, DWORD serviceExit);

// The service's status, after recording as stopped a service whose process has ended
// without saying so (ERROR_PROCESS_ABORTED, with the process's exit code as the service's
// exit code when it is known). Runs inside the caller's transaction.
Status CurrentStatus(const Config& config);

// Deletes the service when it is marked for deletion, stopped and no live process holds a
// handle to it. Runs inside the caller's transaction.
void DeleteIfUnused(std::u16string_view name);
} // namespace winsim::services
