// Where a machine's processes meet its server: the socket "server.sock" in the machine folder
// (the folder is its owner's only, and the socket too) and the lock file "server.lock" that
// makes starting and ending the server one step at a time.
#pragma once

#include <filesystem>

namespace winsim::server
{
std::filesystem::path SocketPath();
std::filesystem::path LockPath();

// A listening socket at SocketPath(), -1 with errno on failure. An old socket file is
// replaced.
int ListenAtMachine();
// A connected socket to the machine's server, -1 with errno when none listens.
int ConnectToMachine();

// Holds the start-up lock (flock on LockPath()) while it lives.
class StartLock
{
public:
    StartLock();
    ~StartLock();
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
} // namespace winsim::server
