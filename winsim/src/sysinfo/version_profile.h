// The machine's operating-system version, kept where Windows keeps it,
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion: the named profiles `winsim init --os`
// writes there, and reading the version back.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsim::sysinfo
{
struct VersionProfile
{
    std::string name;           // the `--os` name
    std::u16string productName; // "ProductName"
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    std::u16string csdVersion;  // "Service Pack 3", or empty
    WORD servicePackMajor = 0;
    BYTE productType = 1;       // VER_NT_WORKSTATION, VER_NT_DOMAIN_CONTROLLER, VER_NT_SERVER
};

// Every named profile; the first is the default: Windows 10, build 17134, workstation.
WINSIM_INTERNAL const std::vector<VersionProfile>& Profiles();
// The profile of that name (without case), or null.
WINSIM_INTERNAL const VersionProfile* FindProfile(std::string_view name);

// Writes the profile as the machine's version; throws std::runtime_error on failure.
WINSIM_INTERNAL void WriteMachineVersion(const VersionProfile& profile);

// The machine's version: each value the registry holds replaces the default profile's. False
// with a Windows error when the machine's fault settings make the read fail (`extended` tells
// which record is being read: Faults\GetVersionEx fails both, Faults\GetVersionExExtended
// only the extended one; the setting's value is the error).
bool ReadMachineVersion(bool extended, VersionProfile& version, DWORD& error);
} // namespace winsim::sysinfo
