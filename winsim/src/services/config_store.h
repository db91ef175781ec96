// Where the machine keeps its services' configuration, as Windows keeps it: one key per
// service under HKLM\SYSTEM\CurrentControlSet\Services, with the values Type, Start,
// ErrorControl, ImagePath, DisplayName, ObjectName, DependOnService, Group and
// DeleteFlag, and the service's self-relative security descriptor as the binary value
// "Security" of its subkey "Security".
//
// The manager reads and writes these keys as the machine itself, past the keys' own access
// checks (a program's rights to a service are those of the service's DACL). Every function
// runs inside the caller's machine::Transaction and throws machine::DbError.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <optional>
#include <string>
#include <vector>

namespace winsim::services
{
struct Config
{
    std::u16string name; // the key's name, in the case it was created with
    DWORD type = 0;
    DWORD start = 0;
    DWORD errorControl = 0;
    std::u16string imagePath;
    std::u16string displayName;
    std::u16string objectName; // the account: "LocalSystem" when empty for a program
    std::u16string group;
    std::vector<std::u16string> dependencies;
    bool deletePending = false;
};

// True for the types that run in a process of their own (drivers change state without one).
bool RunsInProcess(DWORD type);
// A type the manager holds a service of: a driver, or a program in its own or a shared process,
// interactive only as a program.
bool ValidType(DWORD type);

// The service's configuration, or nullopt when no service has that name (without case). As
// on Windows, only a key with a valid "Type" value is a service: a key left behind with other
// values or subkeys (a "Parameters" key written back) is not.
WINSIM_INTERNAL std::optional<Config> ReadConfig(std::u16string_view name);
// Creates the service's key or rewrites its values.
WINSIM_INTERNAL void WriteConfig(const Config& config);
// Removes the service's key with its subkeys.
WINSIM_INTERNAL void RemoveService(std::u16string_view name);
// The names of every service (every key that is one), sorted without case.
std::vector<std::u16string> ServiceNames();
// True when another service already has this display name, or this display name as its
// own name (both without case).
bool DisplayNameTaken(std::u16string_view displayName, std::u16string_view exceptService);

// How long (machine milliseconds) a started service process has to connect to the manager
// and a service to answer a control: HKLM\SYSTEM\CurrentControlSet\Control
// "ServicesPipeTimeout" (REG_DWORD), 30000 when not set, as on Windows.
DWORD ServicesPipeTimeout();

// The service's stored descriptor (empty: none), and its replacement.
std::string ReadSecurity(std::u16string_view name);
void WriteSecurity(std::u16string_view name, const std::string& selfRelative);
} // namespace winsim::services
