#include "services/launch.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"
#include "process/spawn.h"
#include "security/accounts.h"
#include "server/exit_record.h"
#include "services/process_watch.h"
#include "services/status_store.h"

#include <winerror.h>

#include <charconv>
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

DWORD LaunchServiceProcess(std::u16string_view serviceName, std::u16string_view imagePath, Launched& launched)
{
    if (imagePath.empty())
        return ERROR_PATH_NOT_FOUND;
    EnsureServiceDirectory();
    auto folder = ServicesFolder();
    process::SpawnRequest request;
    request.commandLine = imagePath;
    request.currentDirectory = kServiceDirectory;
    request.newProcessGroup = true;
    request.sessionId = 0;
    request.userName = security::kSystemUser;
    request.token = std::string(); // built from the account: LocalSystem's
    request.machineVariables.push_back("WINSIM_SERVICE=" + text::ToUtf8(serviceName));
    request.outputFile = folder / (text::ToUtf8(text::Upper(serviceName)) + ".log");
    request.exitRecordFolder = folder;
    process::Spawned spawned;
    if (DWORD rc = process::Spawn(request, spawned))
        return rc;
    launched.process.Reset(spawned.process);
    launched.pid = spawned.pid;
    launched.startTime = ProcessStartTime(launched.pid);
    return ERROR_SUCCESS;
}

std::optional<DWORD> TakeExitCode(DWORD pid)
{
    return server::TakeExitRecord(ServicesFolder(), pid);
}

void ForgetUnusedExitRecords()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ServicesFolder(), ec))
    {
        const auto& file = entry.path();
        if (file.extension() != ".exit")
            continue;
        DWORD pid = 0;
        auto stem = file.stem().string();
        auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), pid);
        if (error == std::errc() && end == stem.data() + stem.size() && !ServiceOfProcess(pid))
            std::filesystem::remove(file, ec);
    }
}
} // namespace winsim::services
