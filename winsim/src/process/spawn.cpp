#include "process/spawn.h"

#include "client/server_connection.h"
#include "core/command_line.h"
#include "core/handles.h"
#include "core/paths.h"
#include "core/process_context.h"
#include "core/text.h"
#include "files/file_security.h"
#include "kernel/process_object.h"
#include "process/execute_access.h"
#include "process/program_image.h"
#include "process/program_search.h"
#include "server/process_record.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace winsim::process
{
namespace
{
// A command line holds at most 32,767 characters with its terminating null.
constexpr size_t kMaxCommandLine = 32767;

// The machine's own variables, which the server sets for each process; the server's name and the
// tests' kill switch (core/kill_point.h) pass on like any other.
bool IsOwnVariable(std::string_view entry)
{
    return entry.rfind("WINSIM_", 0) == 0 && entry.rfind("WINSIM_SERVER=", 0) != 0 &&
           entry.rfind("WINSIM_KILL_BEFORE=", 0) != 0;
}

// The new process's environment as "NAME=value" texts, without the machine's own variables
// (the server sets those for the new process).
std::vector<std::string> Environment(const SpawnRequest& request)
{
    std::vector<std::string> env;
    auto add = [&](std::string entry) {
        if (!entry.empty() && !IsOwnVariable(entry))
            env.push_back(std::move(entry));
    };
    if (!request.environment)
    {
        for (char** e = environ; *e; ++e)
            add(*e);
    }
    else if (request.unicodeEnvironment)
    {
        for (auto* p = static_cast<const char16_t*>(request.environment); *p; p += std::char_traits<char16_t>::length(p) + 1)
            add(text::ToUtf8(p));
    }
    else
    {
        for (auto* p = static_cast<const char*>(request.environment); *p; p += std::strlen(p) + 1)
            add(p);
    }
    return env;
}

// What refuses a start after the right to run the image: a file that is no program
// (ERROR_BAD_EXE_FORMAT), one without the host's execute bit (ERROR_ACCESS_DENIED), a working
// folder that is none (ERROR_DIRECTORY, else `hostDirectory` is its host path); or ERROR_SUCCESS.
DWORD StartFault(const std::filesystem::path& image, const std::u16string& directory,
                 std::filesystem::path& hostDirectory)
{
    if (!IsProgramImage(image))
        return ERROR_BAD_EXE_FORMAT;
    if (access(image.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    DWORD mapping;
    std::error_code ec;
    if (!paths::ToHost(directory, hostDirectory, mapping) || !std::filesystem::is_directory(hostDirectory, ec))
        return ERROR_DIRECTORY;
    return ERROR_SUCCESS;
}

// The new process's standard descriptors: the caller's (/dev/null for one that is closed), or
// an empty input and the output file.
class Stdio
{
public:
    explicit Stdio(const std::filesystem::path& outputFile)
    {
        if (!outputFile.empty())
        {
            int input = Own(open("/dev/null", O_RDONLY | O_CLOEXEC));
            int output = Own(open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
            if (output < 0)
                output = Own(open("/dev/null", O_WRONLY | O_CLOEXEC));
            m_fds = {input, output, output};
            return;
        }
        for (int i = 0; i < 3; ++i)
            m_fds.push_back(fcntl(i, F_GETFD) >= 0 ? i : Own(open("/dev/null", O_RDWR | O_CLOEXEC)));
    }
    ~Stdio()
    {
        for (int fd : m_opened)
            if (fd >= 0)
                close(fd);
    }
    Stdio(const Stdio&) = delete;
    Stdio& operator=(const Stdio&) = delete;
    const std::vector<int>& Fds() const { return m_fds; }

private:
    int Own(int fd)
    {
        m_opened.push_back(fd);
        return fd;
    }

    std::vector<int> m_fds;
    std::vector<int> m_opened;
};
} // namespace

DWORD Spawn(const SpawnRequest& request, Spawned& spawned)
{
    std::u16string commandLine = request.commandLine;
    if (commandLine.empty())
        commandLine = JoinCommandLine({request.applicationName});
    if (commandLine.size() >= kMaxCommandLine)
        return ERROR_FILENAME_EXCED_RANGE;
    Program program;
    if (DWORD error = FindProgram(request.applicationName, commandLine, program); error != ERROR_SUCCESS)
        return error;
    const auto& self = Current();
    const uint32_t session = request.sessionId.value_or(self.sessionId);
    std::u16string directory =
        paths::FullPath(request.currentDirectory.empty() ? self.currentDirectory : request.currentDirectory);
    std::filesystem::path hostDirectory;
    const DWORD unfit = StartFault(program.hostPath, directory, hostDirectory);
    // The right to run the image comes first, under the token the process is to get. Where the
    // server answers it and nothing after it would refuse the start, the start carries it.
    const bool checkWithStart = unfit == ERROR_SUCCESS && ServerChecksExecute(request.userName, session);
    if (!checkWithStart)
    {
        const DWORD denied = request.userName ? CheckMayRunAs(program.hostPath, *request.userName, session)
                                              : CheckMayRun(program.hostPath);
        if (denied != ERROR_SUCCESS)
            return denied;
        if (unfit != ERROR_SUCCESS)
            return unfit;
    }

    server::ProcessIdentity who;
    who.parentPid = static_cast<uint32_t>(self.pid);
    who.sessionId = request.sessionId.value_or(static_cast<uint32_t>(self.sessionId));
    who.userName = request.userName.value_or(self.userName);
    who.token = request.token.value_or(self.token);
    who.imagePath = program.windowsPath;
    who.commandLine = commandLine;
    who.currentDirectory = directory;

    server::CreateProcessRequest create;
    create.program = program.hostPath.string();
    for (const auto& a : SplitCommandLine(commandLine))
        create.argv.push_back(text::ToUtf8(a));
    create.env = Environment(request);
    create.env.insert(create.env.end(), request.machineVariables.begin(), request.machineVariables.end());
    create.directory = hostDirectory.string();
    create.identity = std::move(who);
    create.newGroup = request.newProcessGroup;
    create.show = request.showWindow;
    create.service = request.service;
    create.checkExecute = checkWithStart;

    // Where the server cannot be reached or could not tell, the caller checks for itself, and a
    // refusal is its answer, as it was before any start.
    auto refusedHere = [&] { return checkWithStart ? files::CheckExecute(program.hostPath) : ERROR_SUCCESS; };
    DWORD error = ERROR_SUCCESS;
    auto* connection = client::ServerConnection::ForThread(error);
    if (!connection)
    {
        const DWORD denied = refusedHere();
        return denied != ERROR_SUCCESS ? denied : error;
    }
    Stdio stdio(request.outputFile);
    server::CreateProcessReply reply;
    DWORD failed = connection->Call(create, reply, stdio.Fds());
    if (failed == ERROR_NOT_SUPPORTED && checkWithStart)
    {
        if (DWORD denied = refusedHere(); denied != ERROR_SUCCESS)
            return denied; // nothing was started
        create.checkExecute = false;
        failed = connection->Call(create, reply, stdio.Fds());
    }
    if (failed != ERROR_SUCCESS)
        return failed;
    spawned.pid = reply.pid;
    spawned.process = handles::Insert(std::make_shared<kernel::RemoteProcess>(reply.handle, spawned.pid),
                                      PROCESS_ALL_ACCESS);
    return ERROR_SUCCESS;
}
} // namespace winsim::process
