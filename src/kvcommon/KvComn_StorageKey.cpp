#include "KvComn_StorageKey.h"

namespace KvCommon::Storage
{
Key::Key(HKEY root, LPCWSTR subPath)
    : m_dwAccessType(kRegistry), m_first(reinterpret_cast<ULONG_PTR>(root)),
      m_second(reinterpret_cast<ULONG_PTR>(subPath))
{
}

Key::Key(LPCWSTR folder, LPCWSTR fileName)
    : m_dwAccessType(kIniFile), m_first(reinterpret_cast<ULONG_PTR>(folder)),
      m_second(reinterpret_cast<ULONG_PTR>(fileName))
{
}

Key::~Key() = default;

DWORD Key::GetAccessType() const
{
    return m_dwAccessType;
}

void Key::GetLocation(ULONG_PTR& first, ULONG_PTR& second) const
{
    first = m_first;
    second = m_second;
}

HKEY Key::GetRoot() const
{
    return reinterpret_cast<HKEY>(m_first);
}

LPCWSTR Key::GetSubPath() const
{
    return reinterpret_cast<LPCWSTR>(m_second);
}

LPCWSTR Key::GetFolder() const
{
    return reinterpret_cast<LPCWSTR>(m_first);
}

LPCWSTR Key::GetFileName() const
{
    return reinterpret_cast<LPCWSTR>(m_second);
}
} // namespace KvCommon::Storage
