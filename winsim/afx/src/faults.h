// The machine's faults that make framework steps fail, for tests of a program's start-up.
#pragma once

#include <string_view>

namespace winsim::afx
{
// True when HKLM\Software\WinSim\Faults\<name> is a non-zero REG_DWORD.
bool Fails(std::u16string_view name);
} // namespace winsim::afx
