// What the object-security code changes: for each object (a name and its SE_OBJECT_TYPE),
// the access masks that its matching ACEs must get.
#pragma once

#include <windows.h>
#include <atlsecurity.h>

#include <map>
#include <string>
#include <vector>

namespace RX::AccessControl
{
// One wanted access mask: of the allowed (or denied) ACE of the SID.
struct AceEntry
{
    AceEntry(bool allowed, const ATL::CSid& sid, DWORD accessMask)
        : bAllowed(allowed), sid(sid), dwAccessMask(accessMask)
    {
    }

    bool bAllowed;
    ATL::CSid sid;
    DWORD dwAccessMask;
};

// The wanted masks of one object; of two entries with the same kind and SID the first counts.
using ArrayOfAce = std::vector<AceEntry>;

// An object by name and SE_OBJECT_TYPE. Names are compared without case first (the names of
// Windows objects do not depend on case, so names that differ only in case are the same
// object), then the types decide.
class SecurityObjectKey
{
public:
    SecurityObjectKey() = default;
    SecurityObjectKey(std::u16string name, DWORD type) : m_strName(std::move(name)), m_dwType(type) {}

    void Reset()
    {
        m_strName.clear();
        m_dwType = 0;
    }
    void SetName(const std::u16string& name) { m_strName = name; }
    void SetType(DWORD type) { m_dwType = type; }
    const std::u16string& GetName() const { return m_strName; }
    DWORD GetType() const { return m_dwType; }

    bool operator<(const SecurityObjectKey& other) const;

private:
    std::u16string m_strName;
    DWORD m_dwType = 0;
};

// The DACL changes of each object, visited in key order.
using SecurityInfo = std::map<SecurityObjectKey, ArrayOfAce>;

// The lookup key of one ACE of a DACL: its kind and its SID.
struct AceKey
{
    bool bAllowed;
    const ATL::CSid* pSid;

    bool Matches(const AceEntry& entry) const { return entry.bAllowed == bAllowed && entry.sid == *pSid; }
};

// The first wanted entry that matches the ACE, or null.
const AceEntry* FindAceEntry(const ArrayOfAce& entries, const AceKey& key);
} // namespace RX::AccessControl
