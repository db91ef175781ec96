// ATL's CTokenPrivileges, of the ATL security classes: a list of privileges, each enabled or
// not, and the TOKEN_PRIVILEGES record that AdjustTokenPrivileges takes.
#pragma once

#include "winnt.h"
#include "securitybaseapi.h"

#include <cstring>
#include <vector>

#pragma GCC visibility push(default)

namespace ATL
{
class CTokenPrivileges
{
public:
    CTokenPrivileges() = default;

    // Adds the privilege (by name) enabled or disabled; false when the name is not a
    // privilege of this machine. A privilege added again takes the newer state.
    bool Add(LPCWSTR pszPrivilege, bool bEnable)
    {
        LUID luid;
        if (!pszPrivilege || !::LookupPrivilegeValueW(nullptr, pszPrivilege, &luid))
            return false;
        const DWORD attributes = bEnable ? SE_PRIVILEGE_ENABLED : 0;
        for (auto& entry : m_entries)
        {
            if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
            {
                entry.Attributes = attributes;
                return true;
            }
        }
        m_entries.push_back({luid, attributes});
        return true;
    }

    UINT GetCount() const { return static_cast<UINT>(m_entries.size()); }

    // The record of the privileges added so far, valid until the object changes; a failed
    // allocation throws std::bad_alloc.
    const TOKEN_PRIVILEGES* GetPTOKEN_PRIVILEGES() const
    {
        const size_t count = m_entries.size();
        const size_t size = offsetof(TOKEN_PRIVILEGES, Privileges) + (count ? count : 1) * sizeof(LUID_AND_ATTRIBUTES);
        m_record.assign(size, 0);
        auto* record = reinterpret_cast<TOKEN_PRIVILEGES*>(m_record.data());
        record->PrivilegeCount = static_cast<DWORD>(count);
        if (count)
            std::memcpy(m_record.data() + offsetof(TOKEN_PRIVILEGES, Privileges), m_entries.data(),
                        count * sizeof(LUID_AND_ATTRIBUTES));
        return record;
    }

private:
    std::vector<LUID_AND_ATTRIBUTES> m_entries;
    mutable std::vector<BYTE> m_record;
};
} // namespace ATL

#pragma GCC visibility pop
