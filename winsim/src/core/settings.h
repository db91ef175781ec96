// The machine's settings under HKLM\Software\WinSim (users, sessions, message-box answers,
// the clock rate, injected faults, stand-in behaviour), read through the simulated registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::settings
{
// The value <name> of HKLM\Software\WinSim\<subkey> (subkey may be empty, or a path with
// backslashes), when present and of the right type (REG_DWORD; REG_SZ or REG_EXPAND_SZ,
// unexpanded, up to its first NUL; REG_MULTI_SZ, its strings up to the empty one).
std::optional<uint32_t> Dword(std::u16string_view subkey, std::u16string_view name);
std::optional<std::u16string> String(std::u16string_view subkey, std::u16string_view name);
std::optional<std::vector<std::u16string>> MultiString(std::u16string_view subkey, std::u16string_view name);

// The names of the subkeys of HKLM\Software\WinSim\<subkey>, sorted without case (empty when
// the key is missing): the users, sessions, stand-ins and so on that the machine lists.
std::vector<std::u16string> Subkeys(std::u16string_view subkey);

// A fault switch: Dword(u"Faults", name) is non-zero.
bool Fault(std::u16string_view name);
} // namespace winsim::settings
