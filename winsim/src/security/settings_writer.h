// Writes the machine's settings under HKLM\Software\WinSim (what `winsim init` and the tool's
// account commands store). Each call throws std::runtime_error with the registry's error.
#pragma once

#include <winreg.h>

#include "winsim/unique_handle.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsim::security
{
class SettingsWriter
{
public:
    // Opens HKLM\Software\WinSim\<subkey>, creating it.
    explicit SettingsWriter(std::u16string_view subkey);

    void String(std::u16string_view name, std::u16string_view value);
    void Strings(std::u16string_view name, const std::vector<std::u16string>& values);
    void Dword(std::u16string_view name, DWORD value);
    // Gives the key, and the keys made below it from now on, the account store's descriptor:
    // the account database is the system's, so SYSTEM alone may read or change it. The
    // layer's own look-ups read it on any caller's behalf (SettingsScope); the tool's account
    // commands write it as SYSTEM.
    void ProtectAsAccountStore();

private:
    void Set(std::u16string_view name, DWORD type, const void* data, size_t size);
    winsim::UniqueKey m_key;
};
} // namespace winsim::security
