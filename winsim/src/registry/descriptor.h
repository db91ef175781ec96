// Security descriptors of registry keys: each key keeps one as a self-relative blob (empty
// when it has none, which grants everything). The descriptor a new key gets is decided in
// one place, DescriptorForNewKey.
#pragma once

#include "security/descriptor.h"
#include "security/stored_parts.h"

#include <minwinbase.h>

#include <string>

namespace winsim::registry
{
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
