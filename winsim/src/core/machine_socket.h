// The address of the machine server's socket, "server.sock" in a machine folder, for the
// processes that speak to the server (server/rendezvous.h) and for the check of the machine's
// database, which asks whether a server answers (core/store_check.h).
#pragma once

#include "core/unique_fd.h"

#include <sys/un.h>

#include <filesystem>

namespace winsim::machine
{
// Fills `address` with the socket of the machine in `folder`; a path too long for sun_path
// goes through the folder's descriptor (/proc/self/fd/N/server.sock), which `folderFd` keeps
// open while the address is used. False when the folder cannot be opened.
bool MachineSocketAddress(const std::filesystem::path& folder, sockaddr_un& address, UniqueFd& folderFd);
} // namespace winsim::machine
