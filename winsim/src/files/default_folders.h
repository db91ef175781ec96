// The folders of a fresh machine's C:\ and the descriptors Windows gives them.
#pragma once

#include "core/internal_export.h"

#include <string>

namespace winsim::files
{
// C:\ (Administrators and SYSTEM full control, Users read and execute, authenticated users
// may create folders and change what they put there), C:\Windows, C:\Windows\System32 and
// C:\Program Files (Administrators and SYSTEM full control, Users read and execute), C:\Users
// and each user's profile folder, and C:\Windows\win.ini as Windows has it. A folder that has a descriptor keeps it. Throws
// std::runtime_error when a folder cannot be made.
WINSIM_INTERNAL void CreateDefaultFolders();

// C:\Users\<name>, private to the user, Administrators and SYSTEM; a folder that exists with
// a descriptor keeps it. Throws std::runtime_error for a user the machine does not have.
WINSIM_INTERNAL void CreateProfileFolder(const std::u16string& userName);
} // namespace winsim::files
