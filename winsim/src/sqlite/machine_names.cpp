#include "sqlite/machine_names.h"

#include "core/process_context.h"
#include "core/sqlite_library.h"
#include "core/text.h"

namespace winsim::sqlite
{
bool UnderMachineRules()
{
    return process::Current().startedInMachine && !OpeningOwnStore();
}

bool IsWindowsPath(const char* name)
{
    return name && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' &&
           (name[2] == '\\' || name[2] == '/');
}

std::optional<std::u16string> MachineName(const char* name)
{
    if (!name || !*name)
        return std::nullopt;
    std::u16string windows =
        name[0] == '/' ? paths::ToWindows(std::filesystem::path(name)) : paths::FullPath(text::FromUtf8(name));
    if (windows.empty())
        return std::nullopt;
    return windows;
}

bool MapMachineName(const char* name, paths::Mapped& mapped)
{
    const auto windows = MachineName(name);
    DWORD error = 0;
    return windows && paths::Map(*windows, mapped, error);
}
} // namespace winsim::sqlite
