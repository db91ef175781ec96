#include "arguments.h"

#include <winsim/machine.h>

namespace winsim::afx
{
void ParseArguments(std::u16string_view commandLine, CCommandLineInfo& info)
{
    auto args = process::SplitCommandLine(commandLine);
    for (size_t i = 1; i < args.size(); ++i)
    {
        const WCHAR* param = args[i].c_str();
        BOOL flag = FALSE;
        if (param[0] == u'-' || param[0] == u'/')
        {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i + 1 == args.size() ? TRUE : FALSE);
    }
}
} // namespace winsim::afx
