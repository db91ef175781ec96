// The ACL functions of advapi32: initialising an ACL, adding, reading and deleting entries.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/acl.h"

#include <algorithm>
#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
ACL& Header(PACL acl)
{
    return *acl;
}

BYTE* AceAt(PACL acl, DWORD index)
{
    BYTE* p = reinterpret_cast<BYTE*>(acl) + sizeof(ACL);
    for (DWORD i = 0; i < index; ++i)
    {
        WORD size;
        std::memcpy(&size, p + 2, 2);
        p += size;
    }
    return p;
}

// Inserts encoded entries at an index (MAXDWORD or past the end: at the end).
BOOL InsertAces(PACL pAcl, DWORD revision, DWORD index, const BYTE* aces, size_t size, WORD count)
{
    if (revision < MIN_ACL_REVISION || revision > MAX_ACL_REVISION)
        return Fail(ERROR_REVISION_MISMATCH);
    size_t used = AclBytesInUse(pAcl);
    if (used + size > Header(pAcl).AclSize)
        return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
    if (index > Header(pAcl).AceCount)
        index = Header(pAcl).AceCount;
    BYTE* at = AceAt(pAcl, index);
    BYTE* end = reinterpret_cast<BYTE*>(pAcl) + used;
    std::memmove(at + size, at, static_cast<size_t>(end - at));
    std::memcpy(at, aces, size);
    Header(pAcl).AceCount = static_cast<WORD>(Header(pAcl).AceCount + count);
    if (revision > Header(pAcl).AclRevision)
        Header(pAcl).AclRevision = static_cast<BYTE>(revision);
    return Succeed();
}

BOOL AddOne(PACL pAcl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID pSid, const GUID* objectType,
            const GUID* inheritedObjectType)
{
    if (!ValidAcl(pAcl))
        return Fail(ERROR_INVALID_ACL);
    if (!ValidSid(pSid))
        return Fail(ERROR_INVALID_SID);
    if (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS))
        return Fail(ERROR_INVALID_FLAGS);
    if (IsObjectAceType(type) && revision != ACL_REVISION_DS)
        return Fail(ERROR_REVISION_MISMATCH);
    Ace ace;
    ace.type = type;
    ace.flags = static_cast<BYTE>(flags);
    ace.mask = mask;
    ace.sid = CopyOf(pSid);
    if (objectType)
        ace.objectType = *objectType;
    if (inheritedObjectType)
        ace.inheritedObjectType = *inheritedObjectType;
    std::vector<BYTE> bytes;
    EncodeAce(ace, bytes);
    return InsertAces(pAcl, revision, MAXDWORD, bytes.data(), bytes.size(), 1);
}
} // namespace

BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision)
{
    if (!pAcl)
        return Fail(ERROR_INVALID_PARAMETER);
    if (nAclLength < sizeof(ACL))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (nAclLength > 0xFFFF || dwAclRevision < MIN_ACL_REVISION || dwAclRevision > MAX_ACL_REVISION)
        return Fail(ERROR_INVALID_PARAMETER);
    ACL header{};
    header.AclRevision = static_cast<BYTE>(dwAclRevision);
    header.AclSize = static_cast<WORD>(nAclLength & ~3u);
    *pAcl = header;
    return Succeed();
}

BOOL IsValidAcl(PACL pAcl)
{
    return ValidAcl(pAcl) ? TRUE : FALSE;
}

BOOL GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                       ACL_INFORMATION_CLASS dwAclInformationClass)
{
    if (!ValidAcl(pAcl))
        return Fail(ERROR_INVALID_ACL);
    if (dwAclInformationClass == AclRevisionInformation)
    {
        if (!pAclInformation || nAclInformationLength < sizeof(ACL_REVISION_INFORMATION))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        static_cast<ACL_REVISION_INFORMATION*>(pAclInformation)->AclRevision = pAcl->AclRevision;
        return Succeed();
    }
    if (dwAclInformationClass == AclSizeInformation)
    {
        if (!pAclInformation || nAclInformationLength < sizeof(ACL_SIZE_INFORMATION))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        auto info = static_cast<ACL_SIZE_INFORMATION*>(pAclInformation);
        info->AceCount = pAcl->AceCount;
        info->AclBytesInUse = static_cast<DWORD>(AclBytesInUse(pAcl));
        info->AclBytesFree = pAcl->AclSize - info->AclBytesInUse;
        return Succeed();
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList, DWORD nAceListLength)
{
    if (!ValidAcl(pAcl))
        return Fail(ERROR_INVALID_ACL);
    if (!pAceList && nAceListLength)
        return Fail(ERROR_INVALID_PARAMETER);
    // Count and check the entries of the list by placing them in a scratch ACL.
    std::vector<BYTE> scratch(sizeof(ACL) + nAceListLength);
    std::memcpy(scratch.data() + sizeof(ACL), pAceList, nAceListLength);
    WORD count = 0;
    for (size_t at = sizeof(ACL); at < scratch.size(); ++count)
    {
        if (at + sizeof(ACE_HEADER) > scratch.size())
            return Fail(ERROR_INVALID_PARAMETER);
        WORD size;
        std::memcpy(&size, &scratch[at + 2], 2);
        if (size < sizeof(ACE_HEADER) || at + size > scratch.size())
            return Fail(ERROR_INVALID_PARAMETER);
        // Object entries exist only from ACL_REVISION_DS on; older entries fit any revision.
        if (IsObjectAceType(scratch[at]) && dwAceRevision < ACL_REVISION_DS)
            return Fail(ERROR_INVALID_PARAMETER);
        at += size;
    }
    ACL header{};
    header.AclRevision = ACL_REVISION_DS;
    header.AclSize = static_cast<WORD>(scratch.size());
    header.AceCount = count;
    std::memcpy(scratch.data(), &header, sizeof header);
    if (scratch.size() > 0xFFFF || !ValidAcl(scratch.data()))
        return Fail(ERROR_INVALID_PARAMETER);
    // Entries of a lower revision than the list's go in as they are, whatever their revision.
    const DWORD revision = std::max<DWORD>(dwAceRevision, Header(pAcl).AclRevision);
    return InsertAces(pAcl, revision, dwStartingAceIndex, static_cast<const BYTE*>(pAceList), nAceListLength, count);
}

BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, AccessMask, pSid, nullptr, nullptr);
}

BOOL AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AceFlags, AccessMask, pSid, nullptr, nullptr);
}

BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, AccessMask, pSid, nullptr, nullptr);
}

BOOL AddAccessDeniedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AceFlags, AccessMask, pSid, nullptr, nullptr);
}

BOOL AddAccessAllowedObjectAce(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, GUID* ObjectTypeGuid,
                               GUID* InheritedObjectTypeGuid, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_ALLOWED_OBJECT_ACE_TYPE, AceFlags, AccessMask, pSid, ObjectTypeGuid,
                  InheritedObjectTypeGuid);
}

BOOL AddAccessDeniedObjectAce(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, GUID* ObjectTypeGuid,
                              GUID* InheritedObjectTypeGuid, PSID pSid)
{
    return AddOne(pAcl, dwAceRevision, ACCESS_DENIED_OBJECT_ACE_TYPE, AceFlags, AccessMask, pSid, ObjectTypeGuid,
                  InheritedObjectTypeGuid);
}

BOOL GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce)
{
    if (!pAcl || !pAce)
        return Fail(ERROR_INVALID_PARAMETER);
    if (dwAceIndex >= pAcl->AceCount)
        return Fail(ERROR_INVALID_PARAMETER);
    *pAce = AceAt(pAcl, dwAceIndex);
    return Succeed();
}

BOOL DeleteAce(PACL pAcl, DWORD dwAceIndex)
{
    if (!ValidAcl(pAcl))
        return Fail(ERROR_INVALID_ACL);
    if (dwAceIndex >= pAcl->AceCount)
        return Fail(ERROR_INVALID_PARAMETER);
    BYTE* at = AceAt(pAcl, dwAceIndex);
    WORD size;
    std::memcpy(&size, at + 2, 2);
    BYTE* end = reinterpret_cast<BYTE*>(pAcl) + AclBytesInUse(pAcl);
    std::memmove(at, at + size, static_cast<size_t>(end - at - size));
    pAcl->AceCount = static_cast<WORD>(pAcl->AceCount - 1);
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", InitializeAcl);
WINSIM_EXPORT("advapi32.dll", IsValidAcl);
WINSIM_EXPORT("advapi32.dll", GetAclInformation);
WINSIM_EXPORT("advapi32.dll", AddAce);
WINSIM_EXPORT("advapi32.dll", AddAccessAllowedAce);
WINSIM_EXPORT("advapi32.dll", AddAccessAllowedAceEx);
WINSIM_EXPORT("advapi32.dll", AddAccessDeniedAce);
WINSIM_EXPORT("advapi32.dll", AddAccessDeniedAceEx);
WINSIM_EXPORT("advapi32.dll", AddAccessAllowedObjectAce);
WINSIM_EXPORT("advapi32.dll", AddAccessDeniedObjectAce);
WINSIM_EXPORT("advapi32.dll", GetAce);
WINSIM_EXPORT("advapi32.dll", DeleteAce);
