#include "services/launch.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"
#include "process/spawn.h"
#include "security/accounts.h"
#include "services/process_watch.h"

#include <winerror.h>

#include <system_error>

namespace winsim::services
{
namespace
{
constexpr char16_t kServiceDirectory[] = u"C:\\Windows\\System32";

std::filesystem::path ServicesFolder()
{
    auto folder = machine::Prefix() / "services";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// The folder a service process starts in, made when the machine lacks it.
void EnsureServiceDirectory()
{
    std::filesystem::path host;
    DWORD error = 0;
    std::error_code ignored;
    if (paths::ToHost(kServiceDirectory, host, error))
        std::filesystem::create_directories(host, ignored);
}
} // namespace

DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath,
                           std::u16string_view connectSignal, Launched& launched)
{
    if (imagePath.empty())
        return ERROR_PATH_NOT_FOUND;
    EnsureServiceDirectory();
    process::SpawnRequest request;
    request.commandLine = imagePath;
    request.currentDirectory = kServiceDirectory;
    request.newProcessGroup = true;
    request.sessionId = 0;
    request.userName = security::kSystemUser;
    request.token = std::string(); // built from the account: LocalSystem's
    request.machineVariables.push_back("WINSIM_SERVICE=" + text::ToUtf8(serviceName));
    request.machineVariables.push_back("WINSIM_SERVICE_SIGNAL=" + text::ToUtf8(connectSignal));
    request.outputFile = ServicesFolder() / (text::ToUtf8(text::Upper(serviceName)) + ".log");
    request.service = serviceName;
    process::Spawned spawned;
    if (DWORD rc = process::Spawn(request, spawned))
        return rc;
    launched.process.Reset(spawned.process);
    launched.pid = spawned.pid;
    launched.createTime = CreationTime(spawned.process);
    return ERROR_SUCCESS;
}
} // namespace winsim::services
