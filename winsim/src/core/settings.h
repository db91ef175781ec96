// The machine's settings under HKLM\Software\WinSim (users, sessions, message-box answers,
// the clock rate, injected faults, stand-in behaviour), read through the simulated registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winsim::settings
{
// The value <name> of HKLM\Software\WinSim\<subkey> (subkey may be empty), when present and
// of the right type (REG_DWORD; REG_SZ or REG_EXPAND_SZ).
std::optional<uint32_t> Dword(std::u16string_view subkey, std::u16string_view name);
std::optional<std::u16string> String(std::u16string_view subkey, std::u16string_view name);

// A fault switch: Dword(u"Faults", name) is non-zero.
bool Fault(std::u16string_view name);
} // namespace winsim::settings
