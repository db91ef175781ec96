// Starting the process of an own-process service: its image (the Windows command line that
// ImagePath holds) runs as a process of the machine in session 0 as user "SYSTEM", with
// WINSIM_SERVICE naming the service it was started for, which StartServiceCtrlDispatcherW
// reads.
//
// A small host-side monitor (no process of the machine) is the service process's parent: it
// collects the process's end and leaves its exit code in <machine>/services/<pid>.exit, so
// that the manager learns how a service process ended even when the program that started
// it has gone.
#pragma once

#include <winnt.h>

#include <cstdint>
#include <optional>
#include <string>

namespace winsim::services
{
struct Launched
{
    DWORD pid = 0;
    uint64_t startTime = 0; // the host's start time of the process (0: it has ended already)
};

// Starts the service's process. ERROR_FILE_NOT_FOUND when the image does not exist,
// ERROR_PATH_NOT_FOUND when its path names nothing of the machine, ERROR_ACCESS_DENIED when
// it is not executable, ERROR_SERVICE_NO_THREAD when the host cannot start it.
DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath, Launched& launched);

// The exit code of an ended service process, once its monitor has recorded it (the record is
// consumed).
std::optional<DWORD> TakeExitCode(DWORD pid);

// The program of a command line: the quoted first part, or the shortest unquoted prefix
// ending at a space that names an existing file (else the whole line up to its first space).
std::u16string ImageProgram(std::u16string_view commandLine);
} // namespace winsim::services
