// The pieces of SDDL text shared by the SID and the descriptor conversions.
#pragma once

#include "security/acl.h"
#include "security/descriptor.h"
#include "security/sid.h"

#include <optional>
#include <string>
#include <string_view>

namespace winsim::security::sddl
{
// "BA", "SY", ... or "S-1-..." at text[pos...]; pos moves past it.
std::optional<SidBytes> ReadSid(std::u16string_view text, size_t& pos);
// The two-letter alias of a SID when it has one, else its "S-1-..." form.
std::u16string SidText(const void* sid);

// A whole descriptor text: ERROR_INVALID_ACL for a malformed entry, ERROR_INVALID_PARAMETER
// for any other fault of the text.
DWORD ParseDescriptor(std::u16string_view text, Descriptor& d);
// The same, nullopt when the text is not well formed.
std::optional<Descriptor> ParseDescriptor(std::u16string_view text);
// The text of the parts named by `what` (OWNER_/GROUP_/DACL_/SACL_SECURITY_INFORMATION).
// False for a present null DACL, which has no text.
bool FormatDescriptor(const Descriptor& d, SECURITY_INFORMATION what, std::u16string& text);
} // namespace winsim::security::sddl
