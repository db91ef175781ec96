// Mapping a Windows path that must name something that exists.
#pragma once

#include "core/paths.h"

namespace winsim::files
{
// Maps the path; false with ERROR_FILE_NOT_FOUND when only its last name is missing,
// ERROR_PATH_NOT_FOUND when its folder is, or the mapping's own error.
bool MapExisting(const char16_t* windowsPath, paths::Mapped& mapped, DWORD& error);
} // namespace winsim::files
