// Security descriptors kept as self-relative blobs (registry keys, services, files), and the
// parts of one that a Get/Set...Security call names.
#pragma once

#include "security/descriptor.h"

#include <string>

namespace winsim::security
{
// The parts of a stored blob (none when it is empty or unreadable).
Descriptor StoredDescriptor(const std::string& blob);
// The self-relative blob of the parts.
std::string StoredBlob(const Descriptor& d);

// Only the parts named by `info` (OWNER_/GROUP_/DACL_/SACL_SECURITY_INFORMATION).
Descriptor SelectParts(const Descriptor& from, DWORD info);
// `current` with the parts named by `info` taken from `incoming`.
Descriptor MergeParts(const Descriptor& current, const Descriptor& incoming, DWORD info);
} // namespace winsim::security
