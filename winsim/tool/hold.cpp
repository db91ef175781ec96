// `winsim hold mutex|event NAME [--session N]`: creates the named object (in the console
// session 1 unless told otherwise) and holds a handle to it until the tool is ended (SIGINT,
// SIGTERM), also when the object existed already, or until the machine's server has gone,
// which ends the machine's processes and its objects (status 1). A new mutex is owned by the
// tool. Prints
// "holding mutex NAME" (or "holding event NAME"), with " (existed)" when it was there before,
// once it holds.
#include "caller.h"
#include "command.h"
#include "system_message.h"

#include "client/server_connection.h"
#include "core/process_context.h"
#include "core/text.h"
#include "winsim/unique_handle.h"

#include <errhandlingapi.h>
#include <synchapi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace
{
using winsim::tool::Fail;
using winsim::tool::WindowsError;

constexpr char kUsage[] = "hold mutex|event NAME [--session N]";

int Hold(const std::vector<std::string>& args)
{
    if (args.size() >= 2)
        if (int refused = winsim::tool::RefuseOptionAsName(args[1], "hold", kUsage))
            return refused;
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--session"))
        return Fail(std::string("hold: usage: winsim ") + kUsage);
    const std::string kind = winsim::tool::LowerAscii(args[0]);
    if (kind != "mutex" && kind != "event")
        return Fail("hold: holds a mutex or an event, not '" + kind + "'");
    // An empty name would make an unnamed object that nothing else can open: not a hold.
    if (args[1].empty())
        return Fail("hold: the " + kind + " needs a name");
    std::string session = args.size() == 4 ? args[3] : "1";
    char* end = nullptr;
    const unsigned long number = std::strtoul(session.c_str(), &end, 10);
    if (session.empty() || *end)
        return Fail("hold: --session takes a number, not '" + session + "'");
    // The process joins the machine in that session: its Local\ names are the session's. Inside
    // the machine it is in its caller's session, which no process leaves (nor takes the groups
    // of another session's logon): another is for `winsim run --session N` to start it in.
    auto& self = winsim::process::Current();
    if (winsim::tool::InMachine() && args.size() == 4 && number != self.sessionId)
        return Fail("hold: a program of the machine holds in its own session " + std::to_string(self.sessionId) +
                    ", not " + session + "; run it there with 'winsim run --session " + session + "'");
    if (!winsim::tool::InMachine())
        self.sessionId = number;

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::u16string name = winsim::text::FromUtf8(args[1]);
    winsim::UniqueHandle object(kind == "mutex" ? CreateMutexW(nullptr, TRUE, name.c_str())
                                                : CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    DWORD error = GetLastError();
    if (!object)
        return Fail("hold: cannot create " + kind + " " + args[1] + ": " + WindowsError(error));
    std::printf("holding %s %s%s\n", kind.c_str(), args[1].c_str(), error == ERROR_ALREADY_EXISTS ? " (existed)" : "");
    std::fflush(stdout);
    return winsim::client::WaitForSignalOrServerEnd(stop) ? 0 : 1;
}
} // namespace

WINSIM_TOOL_COMMAND("hold", Hold, kUsage);
