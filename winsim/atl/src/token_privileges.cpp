#include "atlsecurity.h"

#include <cstring>

namespace ATL
{
namespace
{
bool SameLuid(const LUID& a, const LUID& b)
{
    return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}
} // namespace

bool CTokenPrivileges::Add(LPCWSTR pszPrivilege, bool bEnable)
{
    LUID luid;
    if (!pszPrivilege || !LookupPrivilegeValueW(nullptr, pszPrivilege, &luid))
        return false;
    DWORD attributes = bEnable ? SE_PRIVILEGE_ENABLED : 0;
    for (auto& e : m_entries)
        if (SameLuid(e.Luid, luid))
            return e.Attributes = attributes, true;
    m_entries.push_back({luid, attributes});
    return true;
}

void CTokenPrivileges::Add(const TOKEN_PRIVILEGES& rPrivileges)
{
    auto base = reinterpret_cast<const BYTE*>(&rPrivileges) + offsetof(TOKEN_PRIVILEGES, Privileges);
    for (DWORD i = 0; i < rPrivileges.PrivilegeCount; ++i)
    {
        LUID_AND_ATTRIBUTES entry;
        std::memcpy(&entry, base + i * sizeof entry, sizeof entry);
        bool found = false;
        for (auto& e : m_entries)
            if (SameLuid(e.Luid, entry.Luid))
                e.Attributes = entry.Attributes, found = true;
        if (!found)
            m_entries.push_back(entry);
    }
}

bool CTokenPrivileges::Delete(LPCWSTR pszPrivilege)
{
    LUID luid;
    if (!pszPrivilege || !LookupPrivilegeValueW(nullptr, pszPrivilege, &luid))
        return false;
    return std::erase_if(m_entries, [&luid](const LUID_AND_ATTRIBUTES& e) { return SameLuid(e.Luid, luid); }) != 0;
}

UINT CTokenPrivileges::GetLength() const
{
    size_t size = offsetof(TOKEN_PRIVILEGES, Privileges) + m_entries.size() * sizeof(LUID_AND_ATTRIBUTES);
    return static_cast<UINT>(size < sizeof(TOKEN_PRIVILEGES) ? sizeof(TOKEN_PRIVILEGES) : size);
}

bool CTokenPrivileges::LookupPrivilege(LPCWSTR pszPrivilege, DWORD* pdwAttributes) const
{
    LUID luid;
    if (!pszPrivilege || !LookupPrivilegeValueW(nullptr, pszPrivilege, &luid))
        return false;
    for (const auto& e : m_entries)
    {
        if (SameLuid(e.Luid, luid))
        {
            if (pdwAttributes)
                *pdwAttributes = e.Attributes;
            return true;
        }
    }
    return false;
}

const TOKEN_PRIVILEGES* CTokenPrivileges::GetPTOKEN_PRIVILEGES() const
{
    m_buffer.assign(GetLength(), 0);
    DWORD count = static_cast<DWORD>(m_entries.size());
    std::memcpy(m_buffer.data(), &count, sizeof count);
    if (!m_entries.empty())
        std::memcpy(m_buffer.data() + offsetof(TOKEN_PRIVILEGES, Privileges), m_entries.data(),
                    m_entries.size() * sizeof(LUID_AND_ATTRIBUTES));
    return reinterpret_cast<const TOKEN_PRIVILEGES*>(m_buffer.data());
}
} // namespace ATL
