// The SID functions of advapi32: allocation, checks, comparison and parts.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/sid.h"

#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
uint64_t AuthorityValue(const SID_IDENTIFIER_AUTHORITY& a)
{
    uint64_t value = 0;
    for (BYTE b : a.Value)
        value = (value << 8) | b;
    return value;
}
} // namespace

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid)
{
    if (!pIdentifierAuthority || !pSid)
        return Fail(ERROR_INVALID_PARAMETER);
    if (nSubAuthorityCount > 8)
        return Fail(ERROR_INVALID_SID);
    const DWORD all[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                          nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
    SidBytes sid = MakeSid(AuthorityValue(*pIdentifierAuthority), std::vector<DWORD>(all, all + nSubAuthorityCount));
    void* block = LocalAlloc(LMEM_FIXED, sid.size());
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(block, sid.data(), sid.size());
    *pSid = block;
    return Succeed();
}

PVOID FreeSid(PSID pSid)
{
    LocalFree(pSid);
    return nullptr;
}

BOOL InitializeSid(PSID Sid, PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount)
{
    if (!Sid || !pIdentifierAuthority || nSubAuthorityCount > SID_MAX_SUB_AUTHORITIES)
        return Fail(ERROR_INVALID_PARAMETER);
    auto sid = static_cast<SID*>(Sid);
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = nSubAuthorityCount;
    sid->IdentifierAuthority = *pIdentifierAuthority;
    return Succeed();
}

DWORD GetSidLengthRequired(UCHAR nSubAuthorityCount)
{
    return 8 + 4 * static_cast<DWORD>(nSubAuthorityCount);
}

BOOL IsValidSid(PSID pSid)
{
    return ValidSid(pSid) ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID pSid)
{
    if (!ValidSid(pSid))
    {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    return static_cast<DWORD>(SidLength(pSid));
}

// The answer is in the result alone: the last error is ERROR_SUCCESS whether or not the SIDs
// are equal, and a malformed SID equals nothing.
BOOL EqualSid(PSID pSid1, PSID pSid2)
{
    SetLastError(ERROR_SUCCESS);
    return ValidSid(pSid1) && ValidSid(pSid2) && SameSid(pSid1, pSid2) ? TRUE : FALSE;
}

BOOL EqualPrefixSid(PSID pSid1, PSID pSid2)
{
    if (!ValidSid(pSid1) || !ValidSid(pSid2))
        return Fail(ERROR_INVALID_SID);
    SetLastError(ERROR_SUCCESS);
    auto a = static_cast<const SID*>(pSid1);
    auto b = static_cast<const SID*>(pSid2);
    if (a->SubAuthorityCount != b->SubAuthorityCount || a->SubAuthorityCount == 0)
        return a->SubAuthorityCount == b->SubAuthorityCount && std::memcmp(a, b, 8) == 0;
    return std::memcmp(a, b, SidLength(a) - 4) == 0 ? TRUE : FALSE;
}

BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid)
{
    if (!ValidSid(pSourceSid))
        return Fail(ERROR_INVALID_SID);
    size_t n = SidLength(pSourceSid);
    if (!pDestinationSid || nDestinationSidLength < n)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memmove(pDestinationSid, pSourceSid, n);
    return Succeed();
}

PDWORD GetSidSubAuthority(PSID pSid, DWORD nSubAuthority)
{
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + 8 + 4 * static_cast<size_t>(nSubAuthority));
}

PUCHAR GetSidSubAuthorityCount(PSID pSid)
{
    SetLastError(ERROR_SUCCESS);
    return &static_cast<SID*>(pSid)->SubAuthorityCount;
}

PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID pSid)
{
    SetLastError(ERROR_SUCCESS);
    return &static_cast<SID*>(pSid)->IdentifierAuthority;
}

WINSIM_EXPORT("advapi32.dll", AllocateAndInitializeSid);
WINSIM_EXPORT("advapi32.dll", FreeSid);
WINSIM_EXPORT("advapi32.dll", InitializeSid);
WINSIM_EXPORT("advapi32.dll", GetSidLengthRequired);
WINSIM_EXPORT("advapi32.dll", IsValidSid);
WINSIM_EXPORT("advapi32.dll", GetLengthSid);
WINSIM_EXPORT("advapi32.dll", EqualSid);
WINSIM_EXPORT("advapi32.dll", EqualPrefixSid);
WINSIM_EXPORT("advapi32.dll", CopySid);
WINSIM_EXPORT("advapi32.dll", GetSidSubAuthority);
WINSIM_EXPORT("advapi32.dll", GetSidSubAuthorityCount);
WINSIM_EXPORT("advapi32.dll", GetSidIdentifierAuthority);
