#include "atlsecurity.h"

#include <sddl.h>

#include <cstring>

namespace ATL
{
namespace
{
constexpr SECURITY_DESCRIPTOR_CONTROL kControlBits = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ |
                                                     SE_DACL_AUTO_INHERITED | SE_SACL_AUTO_INHERITED |
                                                     SE_DACL_PROTECTED | SE_SACL_PROTECTED;

void Check(BOOL ok)
{
    if (!ok)
        AtlThrowLastWin32();
}
} // namespace

void CSecurityDesc::Load(const void* sd)
{
    PSECURITY_DESCRIPTOR p = const_cast<void*>(sd);
    if (!IsValidSecurityDescriptor(p))
        AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_SECURITY_DESCR));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    Check(GetSecurityDescriptorControl(p, &control, &revision));
    PSID owner = nullptr, group = nullptr;
    BOOL ownerDefaulted = FALSE, groupDefaulted = FALSE, present = FALSE, daclDefaulted = FALSE;
    PACL dacl = nullptr;
    Check(GetSecurityDescriptorOwner(p, &owner, &ownerDefaulted));
    Check(GetSecurityDescriptorGroup(p, &group, &groupDefaulted));
    Check(GetSecurityDescriptorDacl(p, &present, &dacl, &daclDefaulted));
    CSecurityDesc loaded;
    if (owner)
        loaded.m_owner = CSid(*static_cast<const SID*>(owner));
    if (group)
        loaded.m_group = CSid(*static_cast<const SID*>(group));
    loaded.m_ownerDefaulted = ownerDefaulted;
    loaded.m_groupDefaulted = groupDefaulted;
    loaded.m_daclPresent = present;
    loaded.m_daclDefaulted = daclDefaulted;
    if (present && dacl)
        loaded.m_dacl = *dacl;
    else if (present)
        loaded.m_dacl.SetNull();
    loaded.m_control = control & kControlBits;
    loaded.m_selfRelative = (control & SE_SELF_RELATIVE) != 0;
    *this = loaded;
}

bool CSecurityDesc::FromString(LPCWSTR pstr)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!pstr || !ConvertStringSecurityDescriptorToSecurityDescriptorW(pstr, SDDL_REVISION_1, &sd, nullptr))
        return false;
    try
    {
        Load(sd);
    }
    catch (const CAtlException&)
    {
        LocalFree(sd);
        return false;
    }
    LocalFree(sd);
    return true;
}

bool CSecurityDesc::ToString(std::u16string* pstr, SECURITY_INFORMATION si) const
{
    LPWSTR text = nullptr;
    if (!pstr || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                     const_cast<SECURITY_DESCRIPTOR*>(GetPSECURITY_DESCRIPTOR()), SDDL_REVISION_1, si, &text,
                     nullptr))
        return false;
    *pstr = text;
    LocalFree(text);
    return true;
}

void CSecurityDesc::SetOwner(const CSid& sid, bool bDefaulted)
{
    if (!sid.IsValid())
        AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_SID));
    m_owner = sid;
    m_ownerDefaulted = bDefaulted;
}

bool CSecurityDesc::GetOwner(CSid* pSid, bool* pbDefaulted) const
{
    if (!m_owner)
        return false;
    if (pSid)
        *pSid = *m_owner;
    if (pbDefaulted)
        *pbDefaulted = m_ownerDefaulted;
    return true;
}

void CSecurityDesc::SetGroup(const CSid& sid, bool bDefaulted)
{
    if (!sid.IsValid())
        AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_SID));
    m_group = sid;
    m_groupDefaulted = bDefaulted;
}

bool CSecurityDesc::GetGroup(CSid* pSid, bool* pbDefaulted) const
{
    if (!m_group)
        return false;
    if (pSid)
        *pSid = *m_group;
    if (pbDefaulted)
        *pbDefaulted = m_groupDefaulted;
    return true;
}

void CSecurityDesc::SetDacl(const CDacl& Dacl, bool bDefaulted)
{
    m_dacl = Dacl;
    m_daclPresent = true;
    m_daclDefaulted = bDefaulted;
}

void CSecurityDesc::SetDacl(bool bPresent, bool bDefaulted)
{
    m_dacl = CDacl();
    m_dacl.SetNull();
    m_daclPresent = bPresent;
    m_daclDefaulted = bPresent && bDefaulted;
}

bool CSecurityDesc::GetDacl(CDacl* pDacl, bool* pbPresent, bool* pbDefaulted) const
{
    if (pbPresent)
        *pbPresent = m_daclPresent;
    if (pbDefaulted)
        *pbDefaulted = m_daclDefaulted;
    if (pDacl)
        *pDacl = m_dacl;
    return true;
}

void CSecurityDesc::SetControl(SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                               SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet)
{
    if ((ControlBitsOfInterest | ControlBitsToSet) & ~kControlBits)
        AtlThrow(E_INVALIDARG);
    m_control = static_cast<SECURITY_DESCRIPTOR_CONTROL>((m_control & ~ControlBitsOfInterest) |
                                                         (ControlBitsToSet & ControlBitsOfInterest));
}

bool CSecurityDesc::GetControl(SECURITY_DESCRIPTOR_CONTROL* psdc) const
{
    if (!psdc)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = m_control;
    if (m_daclPresent)
        control |= SE_DACL_PRESENT;
    if (m_selfRelative)
        control |= SE_SELF_RELATIVE;
    *psdc = control;
    return true;
}

const SECURITY_DESCRIPTOR* CSecurityDesc::GetPSECURITY_DESCRIPTOR() const
{
    Check(InitializeSecurityDescriptor(&m_absolute, SECURITY_DESCRIPTOR_REVISION));
    if (m_owner)
        Check(SetSecurityDescriptorOwner(&m_absolute, const_cast<SID*>(m_owner->GetPSID()), m_ownerDefaulted));
    if (m_group)
        Check(SetSecurityDescriptorGroup(&m_absolute, const_cast<SID*>(m_group->GetPSID()), m_groupDefaulted));
    if (m_daclPresent)
        Check(SetSecurityDescriptorDacl(&m_absolute, TRUE, const_cast<ACL*>(m_dacl.GetPACL()), m_daclDefaulted));
    Check(SetSecurityDescriptorControl(&m_absolute, kControlBits, m_control));
    if (!m_selfRelative)
        return &m_absolute;
    DWORD size = 0;
    MakeSelfRelativeSD(&m_absolute, nullptr, &size);
    m_relative.assign(size, 0);
    Check(MakeSelfRelativeSD(&m_absolute, m_relative.data(), &size));
    return reinterpret_cast<const SECURITY_DESCRIPTOR*>(m_relative.data());
}

CSecurityAttributes::CSecurityAttributes(const CSecurityDesc& rSecurityDescriptor, bool bInheritsHandle)
    : CSecurityAttributes()
{
    Set(rSecurityDescriptor, bInheritsHandle);
}

CSecurityAttributes::CSecurityAttributes(const CSecurityAttributes& rhs) : CSecurityAttributes()
{
    *this = rhs;
}

CSecurityAttributes& CSecurityAttributes::operator=(const CSecurityAttributes& rhs)
{
    if (this == &rhs)
        return *this;
    if (rhs.lpSecurityDescriptor)
    {
        Set(rhs.m_SecurityDescriptor, rhs.bInheritHandle != FALSE);
    }
    else
    {
        m_SecurityDescriptor = CSecurityDesc();
        nLength = rhs.nLength;
        lpSecurityDescriptor = nullptr;
        bInheritHandle = rhs.bInheritHandle;
    }
    return *this;
}

void CSecurityAttributes::Set(const CSecurityDesc& rSecurityDescriptor, bool bInheritsHandle)
{
    m_SecurityDescriptor = rSecurityDescriptor;
    m_SecurityDescriptor.MakeSelfRelative();
    const SECURITY_DESCRIPTOR* sd = m_SecurityDescriptor.GetPSECURITY_DESCRIPTOR();
    nLength = sizeof(SECURITY_ATTRIBUTES);
    lpSecurityDescriptor = const_cast<SECURITY_DESCRIPTOR*>(sd);
    bInheritHandle = bInheritsHandle ? TRUE : FALSE;
}
} // namespace ATL
