// `winsim run [--session N] [--user NAME] PROGRAM [ARGS...]`: runs a program of the machine as
// a simulated process (from the host by default as the machine's first user in the console
// session 1; inside the machine as its caller, in the caller's session: another user or
// session is an administrator's to ask, as only a service of its own starts a program as
// another user on Windows),
// waits for it, prints "exit code 0xXXXXXXXX" with its full exit code and exits with the
// status that stands for the code (ExitStatus: never 0 for a code that is not 0). Ending the tool (SIGINT, SIGTERM) terminates the program.
#include "caller.h"
#include "command.h"
#include "system_message.h"

#include "core/command_line.h"
#include "core/process_context.h"
#include "core/text.h"
#include "process/spawn.h"
#include "security/accounts.h"
#include "security/token.h"
#include "sessions/session_table.h"

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <thread>

namespace
{
using winsim::tool::Fail;
using winsim::tool::WindowsError;

constexpr DWORD kEndedByUser = 0xC000013Au; // the code of a program ended from its console

// A session id in decimal digits only; nullopt for anything else or a number past 32 bits.
std::optional<DWORD> SessionNumber(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

constexpr char kUsage[] = "run [--session N] [--user NAME] PROGRAM [ARGS...]";

int RunProgram(const std::vector<std::string>& args)
{
    winsim::process::SpawnRequest request;
    const bool inMachine = winsim::tool::InMachine();
    if (!inMachine)
    {
        request.sessionId = 1;
        request.userName = u"";
    }
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2)
    {
        if (i + 1 >= args.size())
            return Fail("run: " + args[i] + " needs a value");
        if (args[i] == "--session")
        {
            auto session = SessionNumber(args[i + 1]);
            if (!session)
                return Fail("run: --session takes a session number (0 to 4294967295), not '" + args[i + 1] + "'");
            if (!winsim::sessions::Find(*session))
                return Fail("run: the machine has no session " + args[i + 1]);
            if (inMachine && *session != winsim::process::Current().sessionId)
                if (int denied = winsim::tool::NeedAdministrator("run --session " + args[i + 1]))
                    return denied;
            request.sessionId = *session;
        }
        else if (args[i] == "--user")
        {
            if (int refused = winsim::tool::RefuseOptionAsName(args[i + 1], "run --user", kUsage))
                return refused;
            request.userName = winsim::text::FromUtf8(args[i + 1]);
            auto account = winsim::security::FindUser(*request.userName);
            if (!account)
                return Fail("run: the machine has no user '" + args[i + 1] + "'");
            if (inMachine && winsim::security::FormatSid(account->sid.data()) != winsim::security::CurrentUserSidString())
                if (int denied = winsim::tool::NeedAdministrator("run --user " + args[i + 1]))
                    return denied;
        }
        else
        {
            return Fail("run: unknown option " + args[i]);
        }
    }
    if (i >= args.size())
        return Fail(std::string("run: which program? usage: winsim ") + kUsage);
    std::vector<std::u16string> line;
    for (size_t k = i; k < args.size(); ++k)
        line.push_back(winsim::text::FromUtf8(args[k]));
    request.applicationName = line[0];
    request.commandLine = winsim::process::JoinCommandLine(line);

    // SIGINT and SIGTERM go to a thread that ends the program; the tool then reports as usual.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    winsim::process::Spawned spawned;
    if (DWORD error = winsim::process::Spawn(request, spawned); error != ERROR_SUCCESS)
        return Fail("run: cannot start " + args[i] + ": " + WindowsError(error, args[i]));
    HANDLE process = spawned.process;
    std::thread([stop, process] {
        int signal = 0;
        if (sigwait(&stop, &signal) == 0)
            TerminateProcess(process, kEndedByUser);
    }).detach();

    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
        return Fail("run: lost the program: " + WindowsError(GetLastError()));
    std::printf("exit code 0x%08X\n", static_cast<unsigned>(code));
    std::fflush(stdout);
    return winsim::tool::ExitStatus(code);
}
} // namespace

WINSIM_TOOL_COMMAND("run", RunProgram, kUsage);
