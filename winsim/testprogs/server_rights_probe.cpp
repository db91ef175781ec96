// e2e_server_rights: a program of the machine that sends the requests that need a right
// through the layer's exported functions themselves, not through the tool that refuses them,
// for the tests of what the machine server and the message boxes decide.
//
//   e2e_server_rights stop                  asks the server to end: "stop RC"
//   e2e_server_rights answer SID|- BUTTON   queues an answer for the boxes of the user with
//                                           the SID (- for every box): "answer RC"
//   e2e_server_rights sid                   writes the SID of its user
//   e2e_server_rights spawn USER SESSION SERVICE|- COMMANDLINE
//                                           starts the command line as the user in the session
//                                           (for the service): "spawn RC"
//   e2e_server_rights nothing               does nothing
// Returns the result it wrote.
#include "program_text.h"

#include <windows.h>

#include "msgbox/answers.h"
#include "process/spawn.h"
#include "security/token.h"
#include "server/server.h"

#include <cstdio>
#include <cstdlib>

int wmain(int argc, WCHAR** argv)
{
    const std::string verb = argc > 1 ? Narrow(argv[1]) : "";
    if (verb == "stop" && argc == 2)
    {
        const int rc = winsim::server::StopMachineServer();
        std::printf("stop %d\n", rc);
        return rc;
    }
    if (verb == "answer" && argc == 4)
    {
        const std::u16string user = std::u16string(argv[2]) == u"-" ? u"" : argv[2];
        const DWORD rc = winsim::msgbox::QueueAnswer(std::atoi(Narrow(argv[3]).c_str()), user);
        std::printf("answer %lu\n", static_cast<unsigned long>(rc));
        return static_cast<int>(rc);
    }
    if (verb == "sid" && argc == 2)
    {
        std::printf("%s\n", Narrow(winsim::security::CurrentUserSidString().c_str()).c_str());
        return 0;
    }
    if (verb == "spawn" && argc == 6)
    {
        winsim::process::SpawnRequest request;
        request.userName = argv[2];
        request.sessionId = static_cast<uint32_t>(std::atoi(Narrow(argv[3]).c_str()));
        if (std::u16string(argv[4]) != u"-")
            request.service = argv[4];
        request.commandLine = argv[5];
        winsim::process::Spawned spawned;
        const DWORD rc = winsim::process::Spawn(request, spawned);
        if (rc == ERROR_SUCCESS)
        {
            WaitForSingleObject(spawned.process, INFINITE);
            CloseHandle(spawned.process);
        }
        std::printf("spawn %lu\n", static_cast<unsigned long>(rc));
        return static_cast<int>(rc);
    }
    return verb == "nothing" ? 0 : ERROR_BAD_ARGUMENTS;
}
