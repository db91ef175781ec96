// The folders of the current user's profile, in Windows form.
#pragma once

#include <winnt.h>

#include <optional>
#include <string>

namespace winsim::shell
{
// C:\Users\<user>, or the system profile for SYSTEM.
std::u16string ProfileFolder();
// The profile folder with the relative path of a known folder, or none for a folder the
// machine does not know.
std::optional<std::u16string> KnownFolder(const KNOWNFOLDERID& id);
} // namespace winsim::shell
