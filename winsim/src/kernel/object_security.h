// The security descriptor a new mutex or event keeps on the machine server: the one its
// SECURITY_ATTRIBUTES give, completed from the creator's token, or else the token's default
// DACL, in self-relative form.
#pragma once

#include <minwinbase.h>

#include <string>

namespace winsim::kernel
{
// ERROR_SUCCESS, or ERROR_INVALID_SECURITY_DESCR for a descriptor that is not valid.
DWORD DescriptorBytes(const SECURITY_ATTRIBUTES* attributes, const GENERIC_MAPPING& mapping, std::string& bytes);
} // namespace winsim::kernel
