// Starting the process of an own-process service: its image (the Windows command line that
// ImagePath holds) runs as a process of the machine, started as CreateProcessW starts one,
// in session 0 as LocalSystem, with the starter as its parent and WINSIM_SERVICE naming the
// service it was started for, which StartServiceCtrlDispatcherW reads. It has no console:
// its output goes to <machine>/services/<NAME>.log. When it ends, the machine server leaves
// its exit code in <machine>/services/<pid>.exit, so that the manager learns how a service
// process ended even when the program that started it has gone.
#pragma once

#include "kernel/unique_handle.h"

#include <winnt.h>

#include <cstdint>
#include <optional>
#include <string>

namespace winsim::services
{
struct Launched
{
    UniqueHandle process;
    DWORD pid = 0;
    uint64_t startTime = 0; // the host's start time of the process (0: it has ended already)
};

// Starts the service's process. The errors of CreateProcessW: ERROR_FILE_NOT_FOUND when the
// image does not exist, ERROR_PATH_NOT_FOUND when its path names nothing of the machine,
// ERROR_ACCESS_DENIED when it is not executable, ...
DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath, Launched& launched);

// The exit code of an ended service process, once the server has recorded it (the record is
// consumed).
std::optional<DWORD> TakeExitCode(DWORD pid);

// Removes the exit records that no service's status waits for any more (a service that
// reported itself stopped leaves its process's record unread). Inside the caller's
// transaction.
void ForgetUnusedExitRecords();
} // namespace winsim::services
