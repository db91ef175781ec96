// `winsim msgbox answer ID`: queues the answer of a message box to come. Inside the machine a
// standard user answers only the boxes of his own, as he can press no other user's buttons;
// an administrator, and the host, answer the next box of anyone.
#include "caller.h"
#include "command.h"
#include "system_message.h"

#include "msgbox/answers.h"
#include "msgbox/buttons.h"
#include "security/token.h"

#include <cstdio>

namespace
{
int RunMsgbox(const std::vector<std::string>& args)
{
    if (args.size() != 2 || winsim::tool::LowerAscii(args[0]) != "answer")
        return winsim::tool::Fail("usage: winsim msgbox answer ID");
    auto answer = winsim::msgbox::ParseAnswer(args[1]);
    if (!answer)
        return winsim::tool::Fail(
            "msgbox: '" + args[1] +
            "' is no button (1-11, OK, Cancel, Abort, Retry, Ignore, Yes, No, Close, Help, "
            "Try Again, Continue, or IDOK and the like)");
    // For every box, or for the caller's own.
    if (winsim::msgbox::QueueAnswer(*answer, winsim::tool::CallerIsAdministrator()
                                                 ? u""
                                                 : winsim::security::CurrentUserSidString()) != ERROR_SUCCESS)
        return winsim::tool::Fail("msgbox: " + winsim::tool::SystemMessage(ERROR_ACCESS_DENIED));
    std::printf("queued %d (%s)\n", *answer, winsim::msgbox::AnswerName(*answer));
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("msgbox", RunMsgbox, "msgbox answer ID");
