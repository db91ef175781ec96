// What a program of the machine may use beyond Win32: the machine's journal, where the layer
// and the stand-ins record what a test needs to see, the machine's settings under
// HKLM\Software\WinSim (users, sessions, message-box answers, the clock rate, injected
// faults, stand-in behaviour), and the C run-time's splitting of a command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace winsim::journal
{
struct Entry
{
    long long id;
    std::string time;   // ISO 8601, UTC
    unsigned long pid;  // simulated process id of the writer
    std::string source; // "MessageBoxW", "KVBXService", ...
    std::string text;
};

// Appends one entry; never throws (a journal that cannot be written loses the entry only).
// The journal keeps the newest 10,000 entries: each one written past them drops the oldest.
void Write(std::string_view source, std::string_view text);
// Every entry kept, in the order written.
std::vector<Entry> ReadAll();
} // namespace winsim::journal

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

namespace winsim::process
{
// The arguments of a Windows command line as the C run-time splits it for main (see
// winsim/src/core/command_line.h for the rules); the first is the program.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
} // namespace winsim::process

#pragma GCC visibility pop
