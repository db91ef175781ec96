#include "server/process_record.h"

#include "core/process_context.h"

namespace winsim::server
{
ProcessIdentity OwnIdentity()
{
    const auto& self = process::Current();
    ProcessIdentity id;
    id.pid = static_cast<uint32_t>(self.pid);
    id.parentPid = static_cast<uint32_t>(self.parentPid);
    id.sessionId = static_cast<uint32_t>(self.sessionId);
    id.userName = self.userName;
    id.imagePath = self.imagePath;
    id.commandLine = self.commandLine;
    id.currentDirectory = self.currentDirectory;
    id.token = self.token;
    return id;
}
} // namespace winsim::server
