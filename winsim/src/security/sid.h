// SIDs as the layer handles them inside: their bytes in the Windows layout, with the checks,
// text forms and well-known values that the API functions share.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::security
{
using SidBytes = std::vector<BYTE>;

// True when p points at a structurally valid SID (revision 1, at most 15 sub-authorities).
bool ValidSid(const void* p);
// The length of a valid SID in bytes.
size_t SidLength(const void* p);
SidBytes CopyOf(const void* sid);
bool SameSid(const void* a, const void* b);

// A SID from its identifier authority (48 bits) and sub-authorities.
SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subAuthorities);
SidBytes MakeSid(uint64_t authority, const std::vector<DWORD>& subAuthorities);
// The same SID with one more sub-authority (a domain's account).
SidBytes Append(const SidBytes& domain, DWORD rid);

// "S-1-5-32-544" and back; the identifier authority prints in hexadecimal from 2^32 on.
WINSIM_INTERNAL std::u16string FormatSid(const void* sid);
WINSIM_INTERNAL std::optional<SidBytes> ParseSid(std::u16string_view text);

// The SID of a well-known type; domain may be null, which types that need one refuse.
// nullopt with ERROR_INVALID_PARAMETER for an unknown type or a missing domain.
std::optional<SidBytes> WellKnownSid(WELL_KNOWN_SID_TYPE type, const void* domain);

// Frequently used SIDs.
SidBytes WorldSid();                // S-1-1-0
SidBytes LocalSystemSid();          // S-1-5-18
SidBytes AdministratorsSid();       // S-1-5-32-544
SidBytes UsersSid();                // S-1-5-32-545
} // namespace winsim::security
