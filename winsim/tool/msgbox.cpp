// `winsim msgbox answer ID`: queues the answer of a message box to come.
#include "command.h"

#include "msgbox/answers.h"
#include "msgbox/buttons.h"

#include <cstdio>

namespace
{
int RunMsgbox(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "answer")
        return winsim::tool::Fail("usage: winsim msgbox answer ID");
    auto answer = winsim::msgbox::ParseAnswer(args[1]);
    if (!answer)
        return winsim::tool::Fail(
            "msgbox: '" + args[1] +
            "' is no button (1-11, OK, Cancel, Abort, Retry, Ignore, Yes, No, Close, Help, "
            "Try Again, Continue, or IDOK and the like)");
    winsim::msgbox::QueueAnswer(*answer);
    std::printf("queued %d (%s)\n", *answer, winsim::msgbox::AnswerName(*answer));
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("msgbox", RunMsgbox, "msgbox answer ID");
