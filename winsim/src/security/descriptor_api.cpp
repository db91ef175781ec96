// The security-descriptor functions of advapi32: the absolute form's parts, checks, sizes and
// the conversions between the absolute and the self-relative form.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/descriptor.h"

#include <cstring>

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

namespace
{
bool IsSelfRelative(const void* sd)
{
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, static_cast<const BYTE*>(sd) + 2, 2);
    return (control & SE_SELF_RELATIVE) != 0;
}

// The absolute descriptor a setter may change, or null with the error set.
SECURITY_DESCRIPTOR* Writable(PSECURITY_DESCRIPTOR sd)
{
    if (!sd)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto abs = static_cast<SECURITY_DESCRIPTOR*>(sd);
    if (abs->Revision != SECURITY_DESCRIPTOR_REVISION)
    {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return nullptr;
    }
    if (abs->Control & SE_SELF_RELATIVE)
    {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return nullptr;
    }
    return abs;
}

// The address of a part of either form.
void* Part(PSECURITY_DESCRIPTOR sd, size_t absoluteField, size_t relativeField)
{
    auto base = static_cast<BYTE*>(sd);
    if (IsSelfRelative(sd))
    {
        DWORD offset;
        std::memcpy(&offset, base + relativeField, 4);
        return offset ? base + offset : nullptr;
    }
    void* p;
    std::memcpy(&p, base + absoluteField, sizeof p);
    return p;
}

void SetFlag(SECURITY_DESCRIPTOR* sd, WORD flag, bool on)
{
    sd->Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(on ? (sd->Control | flag) : (sd->Control & ~flag));
}

BOOL GetList(PSECURITY_DESCRIPTOR sd, WORD presentFlag, WORD defaultedFlag, size_t absField, size_t relField,
             LPBOOL present, PACL* acl, LPBOOL defaulted)
{
    if (!sd || !present || !acl || !defaulted)
        return Fail(ERROR_INVALID_PARAMETER);
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, static_cast<BYTE*>(sd) + 2, 2);
    *present = (control & presentFlag) ? TRUE : FALSE;
    if (*present)
    {
        *acl = static_cast<PACL>(Part(sd, absField, relField));
        *defaulted = (control & defaultedFlag) ? TRUE : FALSE;
    }
    return Succeed();
}

BOOL GetSidPart(PSECURITY_DESCRIPTOR sd, WORD defaultedFlag, size_t absField, size_t relField, PSID* sid,
                LPBOOL defaulted)
{
    if (!sd || !sid || !defaulted)
        return Fail(ERROR_INVALID_PARAMETER);
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, static_cast<BYTE*>(sd) + 2, 2);
    *sid = Part(sd, absField, relField);
    *defaulted = (control & defaultedFlag) ? TRUE : FALSE;
    return Succeed();
}

size_t AclBytes(const std::optional<std::vector<BYTE>>& acl)
{
    return acl ? acl->size() : 0;
}

size_t SidBytesOf(const std::optional<SidBytes>& sid)
{
    return sid ? sid->size() : 0;
}
} // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision)
{
    if (!pSecurityDescriptor)
        return Fail(ERROR_INVALID_PARAMETER);
    if (dwRevision != SECURITY_DESCRIPTOR_REVISION)
        return Fail(ERROR_UNKNOWN_REVISION);
    SECURITY_DESCRIPTOR sd{};
    sd.Revision = SECURITY_DESCRIPTOR_REVISION;
    std::memcpy(pSecurityDescriptor, &sd, sizeof sd);
    return Succeed();
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    Descriptor d;
    if (!ReadDescriptor(pSecurityDescriptor, d))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    return Succeed();
}

DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    Descriptor d;
    if (!ReadDescriptor(pSecurityDescriptor, d))
        return 0;
    if (IsSelfRelative(pSecurityDescriptor))
        return static_cast<DWORD>(SelfRelative(d).size());
    return static_cast<DWORD>(sizeof(SECURITY_DESCRIPTOR) + AclBytes(d.dacl) + AclBytes(d.sacl) +
                              SidBytesOf(d.owner) + SidBytesOf(d.group));
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSECURITY_DESCRIPTOR_CONTROL pControl,
                                  LPDWORD lpdwRevision)
{
    if (!pSecurityDescriptor || !pControl || !lpdwRevision)
        return Fail(ERROR_INVALID_PARAMETER);
    auto base = static_cast<const BYTE*>(pSecurityDescriptor);
    *lpdwRevision = base[0];
    std::memcpy(pControl, base + 2, 2);
    return Succeed();
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                  SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                  SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet)
{
    const WORD settable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                          SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
    if (!pSecurityDescriptor || (ControlBitsOfInterest & ~settable) || (ControlBitsToSet & ~settable))
        return Fail(ERROR_INVALID_PARAMETER);
    auto base = static_cast<BYTE*>(pSecurityDescriptor);
    WORD control;
    std::memcpy(&control, base + 2, 2);
    control = static_cast<WORD>((control & ~ControlBitsOfInterest) | (ControlBitsToSet & ControlBitsOfInterest));
    std::memcpy(base + 2, &control, 2);
    return Succeed();
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                               LPBOOL lpbDaclDefaulted)
{
    return GetList(pSecurityDescriptor, SE_DACL_PRESENT, SE_DACL_DEFAULTED, offsetof(SECURITY_DESCRIPTOR, Dacl),
                   offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl), lpbDaclPresent, pDacl, lpbDaclDefaulted);
}

BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbSaclPresent, PACL* pSacl,
                               LPBOOL lpbSaclDefaulted)
{
    return GetList(pSecurityDescriptor, SE_SACL_PRESENT, SE_SACL_DEFAULTED, offsetof(SECURITY_DESCRIPTOR, Sacl),
                   offsetof(SECURITY_DESCRIPTOR_RELATIVE, Sacl), lpbSaclPresent, pSacl, lpbSaclDefaulted);
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner, LPBOOL lpbOwnerDefaulted)
{
    return GetSidPart(pSecurityDescriptor, SE_OWNER_DEFAULTED, offsetof(SECURITY_DESCRIPTOR, Owner),
                      offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner), pOwner, lpbOwnerDefaulted);
}

BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pGroup, LPBOOL lpbGroupDefaulted)
{
    return GetSidPart(pSecurityDescriptor, SE_GROUP_DEFAULTED, offsetof(SECURITY_DESCRIPTOR, Group),
                      offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group), pGroup, lpbGroupDefaulted);
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted)
{
    SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
    if (!sd)
        return FALSE;
    SetFlag(sd, SE_DACL_PRESENT, bDaclPresent);
    sd->Dacl = bDaclPresent ? pDacl : nullptr;
    SetFlag(sd, SE_DACL_DEFAULTED, bDaclPresent && bDaclDefaulted);
    return Succeed();
}

BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bSaclPresent, PACL pSacl,
                               BOOL bSaclDefaulted)
{
    SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
    if (!sd)
        return FALSE;
    SetFlag(sd, SE_SACL_PRESENT, bSaclPresent);
    sd->Sacl = bSaclPresent ? pSacl : nullptr;
    SetFlag(sd, SE_SACL_DEFAULTED, bSaclPresent && bSaclDefaulted);
    return Succeed();
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted)
{
    SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
    if (!sd)
        return FALSE;
    sd->Owner = pOwner;
    SetFlag(sd, SE_OWNER_DEFAULTED, bOwnerDefaulted);
    return Succeed();
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted)
{
    SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
    if (!sd)
        return FALSE;
    sd->Group = pGroup;
    SetFlag(sd, SE_GROUP_DEFAULTED, bGroupDefaulted);
    return Succeed();
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                        PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength)
{
    if (!pAbsoluteSecurityDescriptor || !lpdwBufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    if (IsSelfRelative(pAbsoluteSecurityDescriptor))
        return Fail(ERROR_BAD_DESCRIPTOR_FORMAT);
    Descriptor d;
    if (!ReadDescriptor(pAbsoluteSecurityDescriptor, d))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    std::vector<BYTE> bytes = SelfRelative(d);
    if (!pSelfRelativeSecurityDescriptor || *lpdwBufferLength < bytes.size())
    {
        *lpdwBufferLength = static_cast<DWORD>(bytes.size());
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(pSelfRelativeSecurityDescriptor, bytes.data(), bytes.size()); // the length stays as given
    return Succeed();
}

BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor,
                    PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor, LPDWORD lpdwAbsoluteSecurityDescriptorSize,
                    PACL pDacl, LPDWORD lpdwDaclSize, PACL pSacl, LPDWORD lpdwSaclSize, PSID pOwner,
                    LPDWORD lpdwOwnerSize, PSID pPrimaryGroup, LPDWORD lpdwPrimaryGroupSize)
{
    if (!pSelfRelativeSecurityDescriptor || !lpdwAbsoluteSecurityDescriptorSize || !lpdwDaclSize ||
        !lpdwSaclSize || !lpdwOwnerSize || !lpdwPrimaryGroupSize)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsSelfRelative(pSelfRelativeSecurityDescriptor))
        return Fail(ERROR_BAD_DESCRIPTOR_FORMAT);
    Descriptor d;
    if (!ReadDescriptor(pSelfRelativeSecurityDescriptor, d))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    struct Need
    {
        LPDWORD size;
        void* buffer;
        size_t needed;
    } parts[] = {{lpdwAbsoluteSecurityDescriptorSize, pAbsoluteSecurityDescriptor, sizeof(SECURITY_DESCRIPTOR)},
                 {lpdwDaclSize, pDacl, AclBytes(d.dacl)},
                 {lpdwSaclSize, pSacl, AclBytes(d.sacl)},
                 {lpdwOwnerSize, pOwner, SidBytesOf(d.owner)},
                 {lpdwPrimaryGroupSize, pPrimaryGroup, SidBytesOf(d.group)}};
    bool enough = true;
    for (const auto& p : parts)
        enough = enough && *p.size >= p.needed && (p.needed == 0 || p.buffer);
    for (const auto& p : parts)
        *p.size = static_cast<DWORD>(p.needed);
    if (!enough)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    SECURITY_DESCRIPTOR abs{};
    abs.Revision = SECURITY_DESCRIPTOR_REVISION;
    abs.Control = d.control;
    auto copy = [](void* to, const auto& from) -> void* {
        if (!from)
            return nullptr;
        std::memcpy(to, from->data(), from->size());
        return to;
    };
    abs.Dacl = static_cast<PACL>(copy(pDacl, d.dacl));
    abs.Sacl = static_cast<PACL>(copy(pSacl, d.sacl));
    abs.Owner = copy(pOwner, d.owner);
    abs.Group = copy(pPrimaryGroup, d.group);
    std::memcpy(pAbsoluteSecurityDescriptor, &abs, sizeof abs);
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", InitializeSecurityDescriptor);
WINSIM_EXPORT("advapi32.dll", IsValidSecurityDescriptor);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorLength);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorControl);
WINSIM_EXPORT("advapi32.dll", SetSecurityDescriptorControl);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorDacl);
WINSIM_EXPORT("advapi32.dll", SetSecurityDescriptorDacl);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorSacl);
WINSIM_EXPORT("advapi32.dll", SetSecurityDescriptorSacl);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorOwner);
WINSIM_EXPORT("advapi32.dll", SetSecurityDescriptorOwner);
WINSIM_EXPORT("advapi32.dll", GetSecurityDescriptorGroup);
WINSIM_EXPORT("advapi32.dll", SetSecurityDescriptorGroup);
WINSIM_EXPORT("advapi32.dll", MakeSelfRelativeSD);
WINSIM_EXPORT("advapi32.dll", MakeAbsoluteSD);
