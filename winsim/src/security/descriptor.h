// Security descriptors as the layer handles them inside: their parts read from either
// Windows form (absolute or self-relative) and written as one self-relative block.
#pragma once

#include <winnt.h>

#include "security/acl.h"
#include "security/sid.h"
#include "core/internal_export.h"

#include <optional>
#include <vector>

namespace winsim::security
{
struct Descriptor
{
    SECURITY_DESCRIPTOR_CONTROL control = 0; // SE_SELF_RELATIVE is never kept here
    std::optional<SidBytes> owner;
    std::optional<SidBytes> group;
    // Present lists: a value holds the ACL bytes, nullopt with the present flag is a null DACL.
    bool daclPresent = false;
    std::optional<std::vector<BYTE>> dacl;
    bool saclPresent = false;
    std::optional<std::vector<BYTE>> sacl;
};

// Reads a descriptor of either form; false when it is not structurally valid.
WINSIM_INTERNAL bool ReadDescriptor(const void* sd, Descriptor& out);
// The self-relative form (SACL, DACL, owner, group after the header).
WINSIM_INTERNAL std::vector<BYTE> SelfRelative(const Descriptor& d);
// The self-relative block in memory for LocalFree; null when out of memory.
void* LocalCopy(const std::vector<BYTE>& bytes);
} // namespace winsim::security
