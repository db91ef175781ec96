// The security descriptor that SECURITY_ATTRIBUTES give a new object, as the self-relative
// bytes that the machine server keeps with it.
#pragma once

#include <minwinbase.h>

#include <string>

namespace winsim::kernel
{
// The descriptor's bytes ("" when none is given); ERROR_INVALID_SECURITY_DESCR for one that is
// not valid.
DWORD DescriptorBytes(const SECURITY_ATTRIBUTES* attributes, std::string& bytes);
} // namespace winsim::kernel
