// What the manager keeps true about a service between requests: the status of a service
// whose process has ended says stopped, and a service marked for deletion goes once it is
// stopped and no process holds a handle to it any more.
#pragma once

#include <functional>

#include "services/config_store.h"
#include "services/status_store.h"

namespace winsim::services
{
// Makes the status that of a stopped service with these exit codes. `connected` stays: it
// tells whether the service's process had connected before the service stopped.
void MarkStopped(Status& status, DWORD win32Exit, DWORD serviceExit);

// The service's status. The machine server records how a service's process ended as it ends;
// a process that is gone without that record (its server went, or the starter that held the
// start claim ended) leaves the service stopped with ERROR_PROCESS_ABORTED and no exit code.
// Runs inside the caller's transaction.
Status CurrentStatus(const Config& config);

// Deletes the service when it is marked for deletion, stopped and no running process holds a
// handle to it; `running` says which processes run (by default the machine server).
// Runs inside the caller's transaction.
void DeleteIfUnused(std::u16string_view name);
// The service's configuration, after a service marked for deletion whose every holder has
// ended is deleted: the handles of a process close with its end, whatever ended it.
// Runs inside the caller's transaction.
std::optional<Config> ReadLiveConfig(std::u16string_view name);
void DeleteIfUnused(std::u16string_view name, const std::function<bool(DWORD pid)>& running);
} // namespace winsim::services
