// Which program a CreateProcessW call starts: lpApplicationName as given, else the first
// element of the command line. A quoted first element is the program as it stands; an
// unquoted one is tried word by word ("C:\Program Files\a b.exe" tries "C:\Program",
// "C:\Program Files\a", "C:\Program Files\a b.exe"), the first existing file winning. A
// name without extension gets ".exe"; a name without folder is looked for in the caller's
// program folder, its current folder, C:\Windows\System32 and C:\Windows.
#pragma once

#include <winnt.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace winsim::process
{
struct Program
{
    std::u16string windowsPath;
    std::filesystem::path hostPath;
};

// ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing was found.
DWORD FindProgram(std::u16string_view applicationName, std::u16string_view commandLine, Program& program);
} // namespace winsim::process
