// Adds accounts to the machine's user settings (the layout accounts.h describes). Failures
// throw std::runtime_error with a message for the person at the tool.
#pragma once

#include "core/internal_export.h"

#include <optional>
#include <string>
#include <vector>

namespace winsim::security
{
// A valid account name: 1 to 20 characters, none of " / \ [ ] : ; | = , + * ? < > @ and no
// control characters, not only dots and spaces, and no device's name (CON, NUL, COM1, ...).
bool IsValidAccountName(const std::u16string& name);

// The machine's domain SID (new, random) and its first user (by default "User", an
// administrator), unless the machine has them. A machine that has them keeps them: a first
// user of another name or kind than it has is refused, before anything is written.
WINSIM_INTERNAL void InitializeAccounts(const std::optional<std::u16string>& firstUser, std::optional<bool> admin);

// A further user, a member of Users, of Administrators when `admin`, and of the local groups
// `groups` (by name; one the machine does not have is refused, as `net localgroup` refuses it).
// A machine without an account store (never made by `winsim init`) is refused.
WINSIM_INTERNAL void AddUser(const std::u16string& name, bool admin, const std::vector<std::u16string>& groups);
} // namespace winsim::security
