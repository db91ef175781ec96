#include "core/machine_socket.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

namespace winsim::machine
{
bool MachineSocketAddress(const std::filesystem::path& folder, sockaddr_un& address, UniqueFd& folderFd)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = (folder / "server.sock").string();
    if (path.size() >= sizeof address.sun_path)
    {
        folderFd.Reset(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folderFd)
            return false;
        path = "/proc/self/fd/" + std::to_string(folderFd.Get()) + "/server.sock";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace winsim::machine
