// Security descriptors of registry keys: each key keeps one as a self-relative blob (empty
// when it has none, which grants everything). The descriptor a new key gets is decided in
// one place, DescriptorForNewKey.
#pragma once

#include <winnt.h>
#include <minwinbase.h>

#include <cstddef>
#include <string>

namespace winsim::registry
{
// The parts of a descriptor as raw bytes; an empty part is absent (a DACL that is present
// but null has SE_DACL_PRESENT in `control` and no bytes).
struct DescriptorParts
{
    WORD control = 0; // without SE_SELF_RELATIVE
    std::string owner, group, sacl, dacl;
};

// Reads a descriptor in self-relative or absolute form from caller memory. False when it is
// not a revision-1 descriptor or a part is malformed.
bool ReadCallerDescriptor(const void* sd, DescriptorParts& parts);
// Reads a stored self-relative blob, within its size.
bool ReadStoredDescriptor(const std::string& blob, DescriptorParts& parts);
// The self-relative form of the parts.
std::string BuildDescriptor(const DescriptorParts& parts);

// Only the parts named by `info` (OWNER_/GROUP_/DACL_/SACL_SECURITY_INFORMATION).
DescriptorParts SelectParts(const DescriptorParts& from, DWORD info);
// `current` with the parts named by `info` taken from `incoming`.
DescriptorParts MergeParts(const DescriptorParts& current, const DescriptorParts& incoming, DWORD info);

// The descriptor of a key created under a parent with `parentSd` (a stored blob), with the
// caller's security attributes (may be null). Caller attributes with a valid descriptor are
// used as given; without one the key gets no descriptor for now. Inheritance of the parent's
// inheritable entries and the machine's default belong here. False with ERROR_INVALID_*
// in `error` when the caller's descriptor is malformed.
bool DescriptorForNewKey(const std::string& parentSd, const SECURITY_ATTRIBUTES* attributes, std::string& sd,
                         DWORD& error);

// The generic rights of keys mapped to key rights.
const GENERIC_MAPPING& KeyGenericMapping();
} // namespace winsim::registry
