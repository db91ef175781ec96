// Who a process of the machine is, as the process table keeps it and the protocol carries it
// (the hello of a process connection, OpenProcess, the snapshot of tool-help).
#pragma once

#include "server/protocol.h"

#include <cstdint>
#include <string>

namespace winsim::server
{
struct ProcessIdentity
{
    uint32_t pid = 0; // the Linux pid, which is the simulated pid
    uint32_t parentPid = 0;
    uint32_t sessionId = 1;
    std::u16string userName;         // empty: the machine's first user
    std::u16string imagePath;        // Windows form
    std::u16string commandLine;
    std::u16string currentDirectory; // Windows form
    std::string token;               // the security area's description of its token
    uint64_t createTime = 0;         // FILETIME ticks
    WINSIM_FIELDS(pid, parentPid, sessionId, userName, imagePath, commandLine, currentDirectory, token, createTime)
};

// A process's identity with its state.
struct ProcessRecord
{
    ProcessIdentity identity;
    bool ended = false;
    uint32_t exitCode = 259; // STILL_ACTIVE
    WINSIM_FIELDS(identity, ended, exitCode)
};

// The calling process's identity, from its context (core/process_context.h).
ProcessIdentity OwnIdentity();

} // namespace winsim::server
