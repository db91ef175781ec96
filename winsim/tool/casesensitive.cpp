// `winsim casesensitive set|clear|query DIR`: a directory's case-sensitivity flag, in the
// words of the Windows tool that sets it. Inside the machine the flag is set as that tool sets
// it, through a handle with FILE_WRITE_ATTRIBUTES opened under the caller's token.
#include "caller.h"
#include "command.h"
#include "system_message.h"

#include "core/paths.h"
#include "core/text.h"
#include "ntdll/case_sensitivity.h"

#include <errhandlingapi.h>
#include <fileapi.h>
#include <handleapi.h>
#include <winerror.h>
#include <winternl.h>

#include "winsim/unique_handle.h"

#include <cstdio>
#include <filesystem>

namespace
{
// Sets or clears the flag through the layer, as a program of the machine: ERROR_SUCCESS, the
// error of the open, or ERROR_GEN_FAILURE when the call fails otherwise.
DWORD SetThroughHandle(const std::u16string& directory, bool caseSensitive)
{
    winsim::UniqueHandle handle(CreateFileW(directory.c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return GetLastError();
    IO_STATUS_BLOCK status{};
    FILE_CASE_SENSITIVE_INFORMATION info{caseSensitive ? FILE_CS_FLAG_CASE_SENSITIVE_DIR : 0u};
    NTSTATUS result = NtSetInformationFile(handle.Get(), &status, &info, sizeof info, FileCaseSensitiveInformation);
    return result == STATUS_ACCESS_DENIED ? ERROR_ACCESS_DENIED : NT_SUCCESS(result) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

int RunCaseSensitive(const std::vector<std::string>& args)
{
    using winsim::tool::Fail;
    const std::string verb = args.empty() ? std::string() : winsim::tool::LowerAscii(args[0]);
    if (args.size() != 2 || (verb != "set" && verb != "clear" && verb != "query"))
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
    if (verb != "query" && winsim::tool::InMachine())
    {
        if (DWORD failed = SetThroughHandle(mapped.windows, verb == "set"))
            return Fail("casesensitive: " + args[1] + ": " + winsim::tool::SystemMessage(failed));
    }
    else if (verb != "query")
    {
        winsim::ntdll::SetCaseSensitive(mapped.windows, verb == "set");
    }
    bool on = winsim::ntdll::IsCaseSensitive(mapped.windows);
    std::printf("Case sensitive attribute on directory %s is %s.\n",
                winsim::text::ToUtf8(mapped.windows).c_str(), on ? "enabled" : "disabled");
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("casesensitive", RunCaseSensitive, "casesensitive set|clear|query DIR");
