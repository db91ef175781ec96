// Starting a program of the machine as a simulated process: CreateProcessW, `winsim run`, and
// the security area's CreateProcessAsUserW (which gives session, user and token).
#pragma once

#include <winnt.h>

#include <optional>
#include <string>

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
};

struct Spawned
{
    HANDLE process = nullptr; // a handle with every right, for the caller to close
    DWORD pid = 0;
};

// ERROR_SUCCESS, or the error of CreateProcessW (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_DIRECTORY, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ...).
DWORD Spawn(const SpawnRequest& request, Spawned& spawned);
} // namespace winsim::process
