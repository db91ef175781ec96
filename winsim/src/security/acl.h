// ACLs as the layer handles them inside: decoded entries, and the Windows byte layout they
// are read from and written to.
#pragma once

#include <winnt.h>

#include "security/sid.h"

#include <optional>
#include <vector>

namespace winsim::security
{
struct Ace
{
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    BYTE flags = 0;
    ACCESS_MASK mask = 0;
    SidBytes sid;
    std::optional<GUID> objectType;          // object entries only
    std::optional<GUID> inheritedObjectType; // object entries only
};

bool IsObjectAceType(BYTE type);
// True when the ACL's header, sizes and every entry are well formed.
bool ValidAcl(const void* acl);
// The entries of a valid ACL, in order.
std::vector<Ace> DecodeAcl(const void* acl);
// One entry in its byte layout, appended to out.
void EncodeAce(const Ace& ace, std::vector<BYTE>& out);
// An ACL holding the entries (revision 4 when an object entry is among them, else 2).
std::vector<BYTE> EncodeAcl(const std::vector<Ace>& aces);
// Bytes used by the header and the entries of a valid ACL.
size_t AclBytesInUse(const void* acl);
} // namespace winsim::security
