// Where a machine's processes meet its server: the socket "server.sock" in the machine folder
// (the folder is its owner's only, and the socket too) and the lock file "server.lock" that
// makes starting and ending the server one step at a time.
#pragma once

#include "core/unique_fd.h"

#include <filesystem>

namespace winsim::server
{
std::filesystem::path SocketPath();
std::filesystem::path LockPath();

// A listening socket at SocketPath(), none with errno on failure. An old socket file is
// replaced.
UniqueFd ListenAtMachine();
// A connected socket to the machine's server, none with errno when none listens.
UniqueFd ConnectToMachine();

// Holds the start-up lock (flock on LockPath()) while it lives.
class StartLock
{
public:
    StartLock();
    ~StartLock();
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    bool Held() const { return m_fd.Valid(); }

private:
    UniqueFd m_fd; // closing it releases the lock
};
} // namespace winsim::server
