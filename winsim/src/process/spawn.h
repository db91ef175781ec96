// Starting a program of the machine as a simulated process: CreateProcessW, `winsim run`, and
// the security area's CreateProcessAsUserW (which gives session, user and token).
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace winsim::process
{
struct SpawnRequest
{
    std::u16string applicationName;  // empty: the program is the command line's first element
    std::u16string commandLine;      // empty: the application name
    std::u16string currentDirectory; // empty: the caller's
    const void* environment = nullptr; // a Windows environment block; null: the caller's
    bool unicodeEnvironment = false;
    bool newProcessGroup = false;
    uint32_t showWindow = 10; // SW_SHOWDEFAULT
    // Who the process runs as; the caller's session, user and token unless given.
    std::optional<uint32_t> sessionId;
    std::optional<std::u16string> userName;
    std::optional<std::string> token;
    // The machine's own variables for the new process ("WINSIM_SERVICE=..."); those of the
    // caller's environment are never passed on.
    std::vector<std::string> machineVariables;
    // Not empty: the process has no console; its input is empty and its output and errors
    // are appended to this host file. Empty: it shares the caller's standard descriptors.
    std::filesystem::path outputFile;
    // Not empty: the service the process is started for; when it ends, the server records its
    // exit code in the service's status (server/service_exits.h).
    std::u16string service;
};

struct Spawned
{
    HANDLE process = nullptr; // a handle with every right, for the caller to close
    DWORD pid = 0;
};

// ERROR_SUCCESS, or the error of CreateProcessW (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_DIRECTORY, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ERROR_FILENAME_EXCED_RANGE for a
// command line of 32,767 characters and more, ERROR_NOT_ENOUGH_MEMORY for an environment and
// command line together larger than the machine passes to a new process, ...).
WINSIM_INTERNAL DWORD Spawn(const SpawnRequest& request, Spawned& spawned);
} // namespace winsim::process
