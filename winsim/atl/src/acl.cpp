#include "atlsecurity.h"

#include <cstring>

namespace ATL
{
namespace
{
bool IsObjectType(BYTE type)
{
    return type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
           type == SYSTEM_AUDIT_OBJECT_ACE_TYPE;
}

bool IsBuilt(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE ||
           type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE;
}
} // namespace

void CAcl::GetAclEntries(CSid::CSidArray* pSids, CAccessMaskArray* pAccessMasks, CAceTypeArray* pAceTypes,
                         CAceFlagArray* pAceFlags) const
{
    if (pSids)
        pSids->clear();
    if (pAccessMasks)
        pAccessMasks->clear();
    if (pAceTypes)
        pAceTypes->clear();
    if (pAceFlags)
        pAceFlags->clear();
    for (const auto& e : m_entries)
    {
        if (pSids)
            pSids->push_back(e.sid);
        if (pAccessMasks)
            pAccessMasks->push_back(e.mask);
        if (pAceTypes)
            pAceTypes->push_back(e.type);
        if (pAceFlags)
            pAceFlags->push_back(e.flags);
    }
}

void CAcl::GetAclEntry(UINT nIndex, CSid* pSid, ACCESS_MASK* pMask, BYTE* pType, BYTE* pFlags, GUID* pObjectType,
                       GUID* pInheritedObjectType) const
{
    if (nIndex >= m_entries.size())
        AtlThrow(E_INVALIDARG);
    const Entry& e = m_entries[nIndex];
    if (pSid)
        *pSid = e.sid;
    if (pMask)
        *pMask = e.mask;
    if (pType)
        *pType = e.type;
    if (pFlags)
        *pFlags = e.flags;
    if (pObjectType)
        *pObjectType = e.objectType.value_or(GUID{});
    if (pInheritedObjectType)
        *pInheritedObjectType = e.inheritedObjectType.value_or(GUID{});
}

bool CAcl::RemoveAces(const CSid& rSid)
{
    size_t before = m_entries.size();
    std::erase_if(m_entries, [&rSid](const Entry& e) { return e.sid == rSid; });
    return m_entries.size() != before;
}

void CAcl::RemoveAce(UINT nIndex)
{
    if (nIndex >= m_entries.size())
        AtlThrow(E_INVALIDARG);
    m_entries.erase(m_entries.begin() + nIndex);
}

const ACL* CAcl::GetPACL() const
{
    if (m_null)
        return nullptr;
    bool objects = false;
    DWORD size = sizeof(ACL);
    for (const auto& e : m_entries)
    {
        objects = objects || IsObjectType(e.type);
        const DWORD built =
            8 + e.sid.GetLength() +
            (IsObjectType(e.type) ? 4 + (e.objectType ? 16 : 0) + (e.inheritedObjectType ? 16 : 0) : 0);
        size += e.bytes.empty() ? built : static_cast<DWORD>(e.bytes.size());
    }
    m_acl.assign(size, 0);
    auto acl = reinterpret_cast<PACL>(m_acl.data());
    DWORD revision = objects ? ACL_REVISION_DS : ACL_REVISION;
    if (!InitializeAcl(acl, size, revision))
        AtlThrowLastWin32();
    for (const auto& e : m_entries)
    {
        PSID sid = const_cast<SID*>(e.sid.GetPSID());
        GUID object = e.objectType.value_or(GUID{}), inherited = e.inheritedObjectType.value_or(GUID{});
        BOOL ok = FALSE;
        switch (e.type)
        {
        case ACCESS_ALLOWED_ACE_TYPE:
            ok = AddAccessAllowedAceEx(acl, revision, e.flags, e.mask, sid);
            break;
        case ACCESS_DENIED_ACE_TYPE:
            ok = AddAccessDeniedAceEx(acl, revision, e.flags, e.mask, sid);
            break;
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            ok = AddAccessAllowedObjectAce(acl, revision, e.flags, e.mask, e.objectType ? &object : nullptr,
                                           e.inheritedObjectType ? &inherited : nullptr, sid);
            break;
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
            ok = AddAccessDeniedObjectAce(acl, revision, e.flags, e.mask, e.objectType ? &object : nullptr,
                                          e.inheritedObjectType ? &inherited : nullptr, sid);
            break;
        default:
            if (e.bytes.empty())
                SetLastError(ERROR_INVALID_ACL);
            else
                ok = AddAce(acl, revision, MAXDWORD, const_cast<BYTE*>(e.bytes.data()),
                            static_cast<DWORD>(e.bytes.size()));
        }
        if (!ok)
            AtlThrowLastWin32();
    }
    return acl;
}

UINT CAcl::GetLength() const
{
    const ACL* acl = GetPACL();
    return acl ? acl->AclSize : 0;
}

bool CAcl::Add(BYTE type, const CSid& sid, ACCESS_MASK mask, BYTE flags, const GUID* objectType,
               const GUID* inheritedObjectType)
{
    if (!sid.IsValid() || (flags & ~VALID_INHERIT_FLAGS))
        return false;
    Entry e{type, flags, mask, sid, std::nullopt, std::nullopt};
    if (objectType)
        e.objectType = *objectType;
    if (inheritedObjectType)
        e.inheritedObjectType = *inheritedObjectType;
    if ((e.objectType || e.inheritedObjectType) && type == ACCESS_ALLOWED_ACE_TYPE)
        e.type = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
    if ((e.objectType || e.inheritedObjectType) && type == ACCESS_DENIED_ACE_TYPE)
        e.type = ACCESS_DENIED_OBJECT_ACE_TYPE;
    m_entries.push_back(std::move(e));
    m_null = false;
    return true;
}

void CAcl::Load(const ACL& acl)
{
    if (!IsValidAcl(const_cast<PACL>(&acl)))
        AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_ACL));
    std::vector<Entry> entries;
    for (DWORD i = 0; i < acl.AceCount; ++i)
    {
        void* raw = nullptr;
        if (!GetAce(const_cast<PACL>(&acl), i, &raw))
            AtlThrowLastWin32();
        auto header = static_cast<const ACE_HEADER*>(raw);
        auto bytes = static_cast<const BYTE*>(raw);
        Entry e{header->AceType, header->AceFlags, 0, CSid(), std::nullopt, std::nullopt};
        std::memcpy(&e.mask, bytes + 4, 4);
        size_t sidAt = 8;
        if (IsObjectType(e.type))
        {
            DWORD flags;
            std::memcpy(&flags, bytes + 8, 4);
            sidAt = 12;
            GUID g;
            if (flags & ACE_OBJECT_TYPE_PRESENT)
            {
                std::memcpy(&g, bytes + sidAt, sizeof g);
                e.objectType = g;
                sidAt += sizeof g;
            }
            if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
            {
                std::memcpy(&g, bytes + sidAt, sizeof g);
                e.inheritedObjectType = g;
                sidAt += sizeof g;
            }
        }
        e.sid = CSid(*reinterpret_cast<const SID*>(bytes + sidAt));
        if (!IsBuilt(e.type))
            e.bytes.assign(bytes, bytes + header->AceSize);
        entries.push_back(std::move(e));
    }
    m_entries = std::move(entries);
    m_null = false;
}

bool CDacl::AddAllowedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags)
{
    return Add(ACCESS_ALLOWED_ACE_TYPE, rSid, AccessMask, AceFlags, nullptr, nullptr);
}

bool CDacl::AddAllowedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags, const GUID* pObjectType,
                          const GUID* pInheritedObjectType)
{
    return Add(ACCESS_ALLOWED_ACE_TYPE, rSid, AccessMask, AceFlags, pObjectType, pInheritedObjectType);
}

bool CDacl::AddDeniedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags)
{
    return Add(ACCESS_DENIED_ACE_TYPE, rSid, AccessMask, AceFlags, nullptr, nullptr);
}

bool CDacl::AddDeniedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags, const GUID* pObjectType,
                         const GUID* pInheritedObjectType)
{
    return Add(ACCESS_DENIED_ACE_TYPE, rSid, AccessMask, AceFlags, pObjectType, pInheritedObjectType);
}
} // namespace ATL
