#include "RX_DaclUpdate.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <aclapi.h>
#include <atlexcept.h>
#include <combaseapi.h>

#include <cstring>
#include <vector>

namespace RX::AccessControl
{
namespace
{
using namespace RX::Result;
namespace Level = KvCommon::TraceLevel;

// The GUID to pass on: none for a null pointer or GUID_NULL.
const GUID* Present(const GUID* guid)
{
    return guid && !(*guid == GUID_NULL) ? guid : nullptr;
}

// The mask an ACE keeps in the new DACL; `matched` and `changed` note what the lookup found.
DWORD WantedMask(const ArrayOfAce& wanted, bool allowed, const ATL::CSid& sid, DWORD mask, bool& matched,
                 bool& changed)
{
    const AceEntry* entry = FindAceEntry(wanted, AceKey{allowed, &sid});
    if (!entry)
        return mask;
    KVTRACE(Level::Fact, u"RX::AccessControl::UpdateAceInDacl() - AccessMask: [0x%08x] -> [0x%08x]", mask,
            entry->dwAccessMask);
    matched = true;
    if (entry->dwAccessMask != mask)
        changed = true;
    return entry->dwAccessMask;
}

// Appends ACE `index` of `source` to `dacl` by its bytes: an entry of a kind the rewrite does
// not build (a callback ACE and its data) stays exactly as it was. Throws CAtlException.
void AppendAceAsItIs(ATL::CDacl& dacl, const ATL::CDacl& source, UINT index)
{
    auto* from = const_cast<PACL>(source.GetPACL());
    void* ace = nullptr;
    if (!GetAce(from, index, &ace))
        ATL::AtlThrowLastWin32();
    const WORD aceSize = static_cast<const ACE_HEADER*>(ace)->AceSize;
    const ACL* to = dacl.GetPACL();
    std::vector<BYTE> grown(to->AclSize + aceSize);
    std::memcpy(grown.data(), to, to->AclSize);
    auto* acl = reinterpret_cast<PACL>(grown.data());
    acl->AclSize = static_cast<WORD>(grown.size());
    if (!AddAce(acl, from->AclRevision, MAXDWORD, ace, aceSize))
        ATL::AtlThrowLastWin32();
    dacl = *acl;
}

// Reads, rebuilds and writes one object's DACL; true when the object counts as handled.
// `result` becomes 0x00040202 when the object was not written.
bool UpdateObject(const SecurityObjectKey& key, const ArrayOfAce& wanted, DWORD inheritanceFlags, HRESULT& result)
{
    const char16_t* name = key.GetName().c_str();
    const DWORD type = key.GetType();
    const auto objectType = static_cast<SE_OBJECT_TYPE>(type);
    KVTRACE(Level::Fact, u"RX::AccessControl::UpdateSecurityInfo() - ObjectName: [%s], ObjectType: [0x%08x]", name,
            type);
    ATL::CDacl current;
    if (!ATL::AtlGetDacl(name, objectType, &current))
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::UpdateSecurityInfo() - ATL::AtlGetDacl(%s, 0x%08x) failed. [0x%08x]",
                name, type, GetLastError());
        result = kNothingDone;
        return false;
    }
    ATL::CDacl updated;
    HRESULT hr = UpdateAceInDacl(current, wanted, updated);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::UpdateSecurityInfo() - UpdateAceInDacl() failed. [0x%08x]", hr);
        result = kNothingDone;
        return false;
    }
    if (hr == kNothingDone || hr == kNothingFound)
    {
        if (hr == kNothingDone)
            KVTRACE(Level::Fact,
                    u"RX::AccessControl::UpdateSecurityInfo() - Dacl is already desired condition. ObjectName: [%s], "
                    u"ObjectType: [0x%08x]",
                    name, type);
        result = kNothingDone;
        return true;
    }
    KVTRACE(Level::Fact, u"RX::AccessControl::UpdateSecurityInfo() - Update Dacl. ObjectName: [%s], ObjectType: [0x%08x]",
            name, type);
    if (!ATL::AtlSetDacl(name, objectType, updated, inheritanceFlags))
    {
        KVTRACE(Level::Failure,
                u"*** RX::AccessControl::UpdateSecurityInfo() - ATL::AtlSetDacl(%s, 0x%08x, 0x%08x) failed. [0x%08x]", name,
                type, inheritanceFlags, GetLastError());
        result = kNothingDone;
        return false;
    }
    return true;
}
} // namespace

HRESULT UpdateSecurityInfo(const SecurityInfo& securityInfo, DWORD inheritanceFlags)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::AccessControl::UpdateSecurityInfo()...");
    if (securityInfo.empty())
    {
        KVTRACE(Level::Fact, u"RX::AccessControl::UpdateSecurityInfo() - _vSecurityInfo was empty.");
        return kNothingFound;
    }
    HRESULT result = kSuccess;
    size_t handled = 0;
    try
    {
        for (const auto& [key, wanted] : securityInfo)
            if (UpdateObject(key, wanted, inheritanceFlags, result))
                ++handled;
    }
    catch (const ATL::CAtlException& e)
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::UpdateSecurityInfo() - CAtlException was caused. [0x%08x].",
                static_cast<HRESULT>(e));
        return e;
    }
    if (handled == 0)
        result = kFailed;
    KVTRACE(Level::EnterLeave, u"[Leave] RX::AccessControl::UpdateSecurityInfo()...");
    return result;
}

HRESULT UpdateAceInDacl(const ATL::CDacl& current, const ArrayOfAce& wanted, ATL::CDacl& updated)
{
    KVTRACE(Level::Detail, u"[Enter] RX::AccessControl::UpdateAceInDacl()...");
    try
    {
        updated.RemoveAllAces();
        if (current.IsEmpty())
        {
            KVTRACE(Level::Fact, u"RX::AccessControl::UpdateAceInDacl() - Dacl was empty.");
            return kNothingFound;
        }
        if (wanted.empty())
        {
            KVTRACE(Level::Fact, u"RX::AccessControl::UpdateAceInDacl() - _vArrayOfAce was empty.");
            return kNothingFound;
        }
        bool matched = false, changed = false;
        for (UINT i = 0; i < current.GetAceCount(); ++i)
        {
            ATL::CSid sid;
            ACCESS_MASK mask = 0;
            BYTE type = 0, flags = 0;
            GUID objectType = GUID_NULL, inheritedObjectType = GUID_NULL;
            current.GetAclEntry(i, &sid, &mask, &type, &flags, &objectType, &inheritedObjectType);
            bool allowed = false;
            if (FAILED(CheckAllowedAceType(type, &allowed)))
            {
                // Leaving the entry out could widen the access (a callback denial): it is kept
                // in its place as it is, and only the entries the lift knows are changed.
                KVTRACE(Level::Fact, u"RX::AccessControl::UpdateAceInDacl() - The ACE is kept as it is. [%u]", type);
                AppendAceAsItIs(updated, current, i);
                continue;
            }
            DWORD newMask = WantedMask(wanted, allowed, sid, mask, matched, changed);
            HRESULT hr = AddAceToDacl(updated, sid, allowed, newMask, flags, &objectType, &inheritedObjectType);
            if (FAILED(hr))
            {
                KVTRACE(Level::Failure, u"*** RX::AccessControl::UpdateAceInDacl() - AddAceToDacl() failed. [0x%08x]", hr);
                updated.RemoveAllAces();
                return hr;
            }
        }
        KVTRACE(Level::Detail, u"[Leave] RX::AccessControl::UpdateAceInDacl()...");
        if (!matched)
            return kNothingFound;
        return changed ? kSuccess : kNothingDone;
    }
    catch (const ATL::CAtlException& e)
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::UpdateAceInDacl() - CAtlException was caused. [0x%08x].",
                static_cast<HRESULT>(e));
        return e;
    }
}

HRESULT AddAceToDacl(ATL::CDacl& dacl, const ATL::CSid& sid, bool allowed, DWORD accessMask, BYTE aceFlags,
                     const GUID* objectType, const GUID* inheritedObjectType)
{
    KVTRACE(Level::Detail, u"[Enter] RX::AccessControl::AddAceToDacl()...");
    try
    {
        // "AddAceToDacl((" with its doubled parenthesis is the log's text as it stands: keep it.
        if (allowed && !dacl.AddAllowedAce(sid, accessMask, aceFlags, Present(objectType), Present(inheritedObjectType)))
        {
            KVTRACE(Level::Failure, u"*** RX::AccessControl::AddAceToDacl(() - _rDacl.AddAllowedAce() failed.");
            return kFailed;
        }
        if (!allowed && !dacl.AddDeniedAce(sid, accessMask, aceFlags, Present(objectType), Present(inheritedObjectType)))
        {
            KVTRACE(Level::Failure, u"*** RX::AccessControl::AddAceToDacl(() - _rDacl.AddDeniedAce() failed.");
            return kFailed;
        }
    }
    catch (const ATL::CAtlException& e)
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::AddAceToDacl(() - CAtlException was caused. [0x%08x].",
                static_cast<HRESULT>(e));
        return e;
    }
    KVTRACE(Level::Detail, u"[Leave] RX::AccessControl::AddAceToDacl()...");
    return kSuccess;
}

HRESULT CheckAllowedAceType(BYTE aceType, bool* allowed)
{
    KVTRACE(Level::Detail, u"[Enter] RX::AccessControl::CheckAllowedAceType()...");
    if (!allowed)
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::CheckAllowedAceType() - The output was null.");
        return kEmptyArgument;
    }
    *allowed = false;
    switch (aceType)
    {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        *allowed = true;
        break;
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
        break;
    default:
        KVTRACE(Level::Failure, u"*** RX::AccessControl::CheckAllowedAceType() - Invalid ACE type. [%u]", aceType);
        return kUnsupported;
    }
    KVTRACE(Level::Detail, u"[Leave] RX::AccessControl::CheckAllowedAceType()...");
    return kSuccess;
}
} // namespace RX::AccessControl
