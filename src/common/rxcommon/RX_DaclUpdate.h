// Rewriting DACLs: the wanted access masks of an object's matching ACEs are put into a copy of
// its DACL, which is written back. The DACLs are read and written with AtlGetDacl and
// AtlSetDacl; ATL exceptions become their result codes.
#pragma once

#include "RX_SecurityInfo.h"

namespace RX::AccessControl
{
// Rewrites the DACL of every object of the map, in key order, handing the inheritance flags
// to AtlSetDacl. 0x00040200 when every DACL was written; 0x00040202 when some objects
// failed, or already had their masks; 0x80040201 when no object could be handled;
// 0x00040215 for an empty map.
HRESULT UpdateSecurityInfo(const SecurityInfo& securityInfo, DWORD inheritanceFlags);

// Builds into `updated` the current DACL's ACEs in their order, each matching ACE with its
// wanted mask. 0x00040200 when a mask changed, 0x00040202 when ACEs matched but had their
// masks already, 0x00040215 when none matched or either list is empty. An ACE of another
// type than (object) allowed and denied (a callback ACE) is copied by its bytes, unchanged.
HRESULT UpdateAceInDacl(const ATL::CDacl& current, const ArrayOfAce& wanted, ATL::CDacl& updated);

// Appends an allowed or denied ACE; a GUID that is null or GUID_NULL is passed as none.
HRESULT AddAceToDacl(ATL::CDacl& dacl, const ATL::CSid& sid, bool allowed, DWORD accessMask, BYTE aceFlags,
                     const GUID* objectType, const GUID* inheritedObjectType);

// Whether an ACE type is an allowed (true) or a denied (false) kind; 0x80040203 for any other
// type, with the output false.
HRESULT CheckAllowedAceType(BYTE aceType, bool* allowed);
} // namespace RX::AccessControl
