#include "KvComn_CreationNames.h"

#include "KvComn_Platform.h"

namespace KvCommon
{
namespace
{
constexpr DWORD kWindows2000OrLater = 20;

// The name with the prefix in front, unless the prefix occurs in it already. Before Windows
// 2000 there are no namespaces and the name stands as it is; without version data, nothing.
std::u16string Prefixed(const std::u16string& name, const std::u16string& prefix)
{
    if (name.empty())
        return std::u16string();
    const bool namespaces = Platform::CheckOsType(kWindows2000OrLater);
    if (Platform::HasOsError())
        return std::u16string();
    if (!namespaces || name.find(prefix) != std::u16string::npos)
        return name;
    return prefix + name;
}
} // namespace

CreationNames::CreationNames(const std::u16string& name)
    : m_GlobalName(Prefixed(name, u"Global\\")), m_LocalName(Prefixed(name, u"Local\\"))
{
}

std::u16string CreationNames::GetScopedName(DWORD scope) const
{
    switch (scope)
    {
    case kNameScopeDefault: return m_DefaultName;
    case kNameScopeLocal: return m_LocalName;
    case kNameScopeGlobal: return m_GlobalName;
    default: return std::u16string();
    }
}
} // namespace KvCommon
