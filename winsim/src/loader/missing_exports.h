// The machine setting that takes exports away from modules, so that a test can see how a
// program copes with an older system: HKLM\Software\WinSim\Loader, value "MissingExports"
// (REG_MULTI_SZ), one "module!export" per string ("advapi32.dll!CheckTokenMembership").
// Modules are named by file name and compare without case; exports compare exactly.
#pragma once

#include "core/internal_export.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsim::loader
{
// The setting's strings (none when it is absent).
std::vector<std::u16string> MissingExports();

// True when one of the strings names this export of this module.
WINSIM_INTERNAL bool IsMissing(const std::vector<std::u16string>& missing, std::u16string_view module, std::string_view exportName);
} // namespace winsim::loader
