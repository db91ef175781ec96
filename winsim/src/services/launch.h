// Starting the process of an own-process service: its image (the Windows command line that
// ImagePath holds) runs as a process of the machine, started as CreateProcessW starts one,
// in session 0 as LocalSystem, with the starter as its parent and WINSIM_SERVICE naming the
// service it was started for, which StartServiceCtrlDispatcherW reads. It has no console:
// its output goes to <machine>/services/<NAME>.log. When it ends, the machine server records
// its exit code in the service's status, so that the manager learns how a service process
// ended even when the program that started it has gone.
#pragma once

#include "winsim/unique_handle.h"

#include <winnt.h>

#include <cstdint>
#include <string>

namespace winsim::services
{
struct Launched
{
    UniqueHandle process;
    DWORD pid = 0;
    uint64_t createTime = 0; // the server's creation time of the process (0: not known)
};

// Starts the service's process; `connectSignal` (WINSIM_SERVICE_SIGNAL) names the event that
// its dispatcher sets once it has connected. The errors of CreateProcessW:
// ERROR_FILE_NOT_FOUND when the image does not exist, ERROR_PATH_NOT_FOUND when its path
// names nothing of the machine, ERROR_ACCESS_DENIED when it is not executable, ...
DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath,
                           std::u16string_view connectSignal, Launched& launched);
} // namespace winsim::services
