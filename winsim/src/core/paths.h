// Windows paths of the simulated machine and the host paths behind them. "C:\x\y" lives
// under <prefix>/drive_c/; names match without case and keep their case; no Windows path
// maps outside the machine folder.
#pragma once

#include <winnt.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace winsim::paths
{
// The absolute, normalised Windows form of a path: relative paths resolve against the
// process's current directory, "/" becomes "\", "." and ".." are folded (".." stops at the
// drive root).
std::u16string FullPath(std::u16string_view windowsPath);

// The host path of a Windows path. Existing components are matched without case; the
// components that do not exist yet are kept as written. False with ERROR_INVALID_NAME or
// ERROR_PATH_NOT_FOUND when the path cannot name anything on the machine.
bool ToHost(std::u16string_view windowsPath, std::filesystem::path& host, DWORD& error);

// The Windows form of a host path inside the machine folder ("C:\Program Files\...").
std::u16string ToWindows(const std::filesystem::path& host);
} // namespace winsim::paths
