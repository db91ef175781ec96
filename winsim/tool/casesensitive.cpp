// `winsim casesensitive set|clear|query DIR`: a directory's case-sensitivity flag, in the
// words of the Windows tool that sets it.
#include "command.h"
#include "system_message.h"

#include "core/paths.h"
#include "core/text.h"
#include "ntdll/case_sensitivity.h"

#include <winerror.h>

#include <cstdio>
#include <filesystem>

namespace
{
int RunCaseSensitive(const std::vector<std::string>& args)
{
    using winsim::tool::Fail;
    if (args.size() != 2 || (args[0] != "set" && args[0] != "clear" && args[0] != "query"))
        return Fail("usage: winsim casesensitive set|clear|query DIR");
    std::u16string given = winsim::text::FromUtf8(args[1]);
    winsim::paths::Mapped mapped;
    DWORD error = 0;
    std::error_code ec;
    if (!winsim::paths::Map(given, mapped, error))
        return Fail("casesensitive: " + args[1] + ": " + winsim::tool::SystemMessage(error));
    if (mapped.missing > 0)
        return Fail("casesensitive: " + args[1] + ": " + winsim::tool::SystemMessage(ERROR_PATH_NOT_FOUND));
    if (!std::filesystem::is_directory(mapped.host, ec))
        return Fail("casesensitive: " + args[1] + ": not a directory");
    if (args[0] != "query")
        winsim::ntdll::SetCaseSensitive(mapped.windows, args[0] == "set");
    bool on = winsim::ntdll::IsCaseSensitive(mapped.windows);
    std::printf("Case sensitive attribute on directory %s is %s.\n",
                winsim::text::ToUtf8(mapped.windows).c_str(), on ? "enabled" : "disabled");
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("casesensitive", RunCaseSensitive, "casesensitive set|clear|query DIR");
