// The ATL security classes: SIDs, ACLs and DACLs, security descriptors and attributes,
// token privileges, and the DACL of a named object. Failures that the classes report by
// exception throw ATL::CAtlException with the HRESULT of the failing call.
#pragma once

#include <windows.h>
#include <accctrl.h>

#include "atlexcept.h"

#include <optional>
#include <string>
#include <vector>

namespace ATL
{
class CSid
{
public:
    typedef std::vector<CSid> CSidArray;

    CSid() noexcept = default;
    // An account by name (throws when the machine has no such account).
    explicit CSid(LPCWSTR pszAccountName, LPCWSTR pszSystem = nullptr);
    // A copy of a SID (throws for an invalid one).
    explicit CSid(const SID* pSid, LPCWSTR pszSystem = nullptr);
    CSid(const SID& rhs);

    bool LoadAccount(LPCWSTR pszAccountName, LPCWSTR pszSystem = nullptr);
    bool LoadAccount(const SID* pSid, LPCWSTR pszSystem = nullptr);

    // Names from the machine's accounts ("" when the SID has none).
    LPCWSTR AccountName() const;
    LPCWSTR Domain() const;
    SID_NAME_USE SidNameUse() const;
    // The "S-1-..." text.
    LPCWSTR Sid() const;

    const SID* GetPSID() const;
    operator const SID*() const { return GetPSID(); }
    UINT GetLength() const { return static_cast<UINT>(m_sid.size()); }
    bool IsValid() const { return !m_sid.empty(); }
    UCHAR GetSubAuthorityCount() const;
    DWORD GetSubAuthority(DWORD nSubAuthority) const;
    const SID_IDENTIFIER_AUTHORITY* GetPSID_IDENTIFIER_AUTHORITY() const;
    bool EqualPrefix(const CSid& rhs) const;

    bool operator==(const CSid& rhs) const { return m_sid == rhs.m_sid; }
    bool operator!=(const CSid& rhs) const { return !(*this == rhs); }
    bool operator<(const CSid& rhs) const { return m_sid < rhs.m_sid; }

private:
    void LookUp() const;

    std::vector<BYTE> m_sid;
    mutable bool m_lookedUp = false;
    mutable std::u16string m_account, m_domain, m_text;
    mutable SID_NAME_USE m_use = SidTypeInvalid;
};

// Well-known SIDs.
namespace Sids
{
CSid World();
CSid CreatorOwner();
CSid CreatorGroup();
CSid Interactive();
CSid Service();
CSid Network();
CSid AuthenticatedUser();
CSid System();
CSid LocalService();
CSid NetworkService();
CSid Admins();
CSid Users();
CSid Guests();
CSid PowerUsers();
CSid BackupOps();
} // namespace Sids

// An ACL as a list of entries; the Windows form is built when asked for.
class CAcl
{
public:
    typedef std::vector<ACCESS_MASK> CAccessMaskArray;
    typedef std::vector<BYTE> CAceTypeArray;
    typedef std::vector<BYTE> CAceFlagArray;

    CAcl() = default;
    virtual ~CAcl() = default;

    void GetAclEntries(CSid::CSidArray* pSids, CAccessMaskArray* pAccessMasks = nullptr,
                       CAceTypeArray* pAceTypes = nullptr, CAceFlagArray* pAceFlags = nullptr) const;
    // Throws E_INVALIDARG for an index past the end.
    void GetAclEntry(UINT nIndex, CSid* pSid, ACCESS_MASK* pMask = nullptr, BYTE* pType = nullptr,
                     BYTE* pFlags = nullptr, GUID* pObjectType = nullptr, GUID* pInheritedObjectType = nullptr) const;
    // Removes every entry of the SID; true when one was removed.
    bool RemoveAces(const CSid& rSid);

    UINT GetAceCount() const { return static_cast<UINT>(m_entries.size()); }
    void RemoveAllAces() { m_entries.clear(); }
    void RemoveAce(UINT nIndex);

    // The Windows form (null for a null ACL); valid until the object changes.
    const ACL* GetPACL() const;
    operator const ACL*() const { return GetPACL(); }
    UINT GetLength() const;

    void SetNull() { m_entries.clear(), m_null = true; }
    void SetEmpty() { m_entries.clear(), m_null = false; }
    bool IsNull() const { return m_null; }
    bool IsEmpty() const { return !m_null && m_entries.empty(); }

protected:
    struct Entry
    {
        BYTE type;
        BYTE flags;
        ACCESS_MASK mask;
        CSid sid;
        std::optional<GUID> objectType;
        std::optional<GUID> inheritedObjectType;
        // An entry of a type the classes do not build (a callback ACE, an audit ACE in a DACL)
        // keeps the bytes it was read with, and is written back with them.
        std::vector<BYTE> bytes;
    };
    bool Add(BYTE type, const CSid& sid, ACCESS_MASK mask, BYTE flags, const GUID* objectType,
             const GUID* inheritedObjectType);
    // Reads the entries of a Windows ACL (throws for a malformed one).
    void Load(const ACL& acl);

    std::vector<Entry> m_entries;
    bool m_null = false;
    mutable std::vector<BYTE> m_acl;
};

class CDacl : public CAcl
{
public:
    CDacl() = default;
    explicit CDacl(const ACL& rhs) { Load(rhs); }
    CDacl& operator=(const ACL& rhs)
    {
        Load(rhs);
        return *this;
    }
    // False for an invalid SID or flags; entries keep the order they were added in.
    bool AddAllowedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags = 0);
    bool AddAllowedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags, const GUID* pObjectType,
                       const GUID* pInheritedObjectType);
    bool AddDeniedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags = 0);
    bool AddDeniedAce(const CSid& rSid, ACCESS_MASK AccessMask, BYTE AceFlags, const GUID* pObjectType,
                      const GUID* pInheritedObjectType);
};

class CSecurityDesc
{
public:
    CSecurityDesc() = default;
    CSecurityDesc(const SECURITY_DESCRIPTOR& rhs) { Load(&rhs); }
    virtual ~CSecurityDesc() = default;
    CSecurityDesc& operator=(const SECURITY_DESCRIPTOR& rhs)
    {
        Load(&rhs);
        return *this;
    }

    // SDDL text; false when it is not well formed.
    bool FromString(LPCWSTR pstr);
    bool ToString(std::u16string* pstr,
                  SECURITY_INFORMATION si = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                            DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION) const;

    void SetOwner(const CSid& sid, bool bDefaulted = false);
    bool GetOwner(CSid* pSid, bool* pbDefaulted = nullptr) const;
    void SetGroup(const CSid& sid, bool bDefaulted = false);
    bool GetGroup(CSid* pSid, bool* pbDefaulted = nullptr) const;
    void SetDacl(const CDacl& Dacl, bool bDefaulted = false);
    // A present null DACL (bPresent) or none.
    void SetDacl(bool bPresent = true, bool bDefaulted = false);
    bool GetDacl(CDacl* pDacl, bool* pbPresent = nullptr, bool* pbDefaulted = nullptr) const;
    void SetControl(SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest, SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet);
    bool GetControl(SECURITY_DESCRIPTOR_CONTROL* psdc) const;

    void MakeSelfRelative() { m_selfRelative = true; }
    void MakeAbsolute() { m_selfRelative = false; }
    bool IsSelfRelative() const { return m_selfRelative; }

    // The Windows form, in the current one of the two forms; valid until the object changes.
    const SECURITY_DESCRIPTOR* GetPSECURITY_DESCRIPTOR() const;
    operator const SECURITY_DESCRIPTOR*() const { return GetPSECURITY_DESCRIPTOR(); }

private:
    void Load(const void* sd);

    std::optional<CSid> m_owner, m_group;
    bool m_ownerDefaulted = false, m_groupDefaulted = false;
    bool m_daclPresent = false, m_daclDefaulted = false;
    CDacl m_dacl; // IsNull() for a present null DACL
    SECURITY_DESCRIPTOR_CONTROL m_control = 0; // the inheritance and protection bits
    bool m_selfRelative = false;
    mutable SECURITY_DESCRIPTOR m_absolute{};
    mutable std::vector<BYTE> m_relative;
};

// SECURITY_ATTRIBUTES that own the (self-relative) descriptor they point at.
class CSecurityAttributes : public SECURITY_ATTRIBUTES
{
public:
    CSecurityAttributes() noexcept : SECURITY_ATTRIBUTES{0, nullptr, FALSE} {}
    explicit CSecurityAttributes(const CSecurityDesc& rSecurityDescriptor, bool bInheritsHandle = false);
    CSecurityAttributes(const CSecurityAttributes& rhs);
    CSecurityAttributes& operator=(const CSecurityAttributes& rhs);
    void Set(const CSecurityDesc& rSecurityDescriptor, bool bInheritsHandle = false);

protected:
    CSecurityDesc m_SecurityDescriptor;
};

class CTokenPrivileges
{
public:
    CTokenPrivileges() = default;
    explicit CTokenPrivileges(const TOKEN_PRIVILEGES& rPrivileges) { Add(rPrivileges); }
    // False when the name is no privilege of the machine.
    bool Add(LPCWSTR pszPrivilege, bool bEnable);
    void Add(const TOKEN_PRIVILEGES& rPrivileges);
    bool Delete(LPCWSTR pszPrivilege);
    void DeleteAll() { m_entries.clear(); }
    UINT GetCount() const { return static_cast<UINT>(m_entries.size()); }
    UINT GetLength() const;
    bool LookupPrivilege(LPCWSTR pszPrivilege, DWORD* pdwAttributes = nullptr) const;
    // Valid until the object changes.
    const TOKEN_PRIVILEGES* GetPTOKEN_PRIVILEGES() const;
    operator const TOKEN_PRIVILEGES*() const { return GetPTOKEN_PRIVILEGES(); }

private:
    std::vector<LUID_AND_ATTRIBUTES> m_entries;
    mutable std::vector<BYTE> m_buffer;
};

// The DACL of a named object (registry key, service, ...) through GetNamedSecurityInfoW.
bool AtlGetDacl(LPCWSTR pszObjectName, SE_OBJECT_TYPE ObjectType, CDacl* pDacl);
bool AtlSetDacl(LPCWSTR pszObjectName, SE_OBJECT_TYPE ObjectType, const CDacl& rDacl,
                DWORD dwInheritanceFlowControl = 0);
} // namespace ATL
