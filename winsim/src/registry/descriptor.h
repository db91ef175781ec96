// Security descriptors of registry keys: each key keeps one as a self-relative blob (empty
// when it has none, which grants everything). The descriptor a new key gets is decided in
// one place, DescriptorForNewKey.
#pragma once

#include "security/descriptor.h"

#include <minwinbase.h>

#include <string>

namespace winsim::registry
{
// The parts of a stored blob (none when it is empty or unreadable).
security::Descriptor StoredDescriptor(const std::string& blob);
// The self-relative blob of the parts.
std::string StoredBlob(const security::Descriptor& d);

// Only the parts named by `info` (OWNER_/GROUP_/DACL_/SACL_SECURITY_INFORMATION).
security::Descriptor SelectParts(const security::Descriptor& from, DWORD info);
// `current` with the parts named by `info` taken from `incoming`.
security::Descriptor MergeParts(const security::Descriptor& current, const security::Descriptor& incoming,
                                DWORD info);

// The descriptor of a key created under a parent with `parentSd` (a stored blob, empty for
// none), with the caller's security attributes (may be null): the caller's descriptor
// completed from the creator's token, else the entries the parent passes on to a key, else
// the token's default DACL. False with ERROR_INVALID_SECURITY_DESCR in `error` when the
// caller's descriptor is malformed.
bool DescriptorForNewKey(const std::string& parentSd, const SECURITY_ATTRIBUTES* attributes, std::string& sd,
                         DWORD& error);

// The generic rights of keys mapped to key rights.
const GENERIC_MAPPING& KeyGenericMapping();
} // namespace winsim::registry
