// The scoped forms of a kernel object's plain name: machine-wide ("Global\") and per session
// ("Local\"), and a third form that stays empty.
#pragma once

#include <windows.h>

#include <string>

namespace KvCommon
{
// Scope codes of every named create and open.
constexpr DWORD kNameScopeDefault = 0;
constexpr DWORD kNameScopeLocal = 1;
constexpr DWORD kNameScopeGlobal = 2;

class CreationNames
{
public:
    explicit CreationNames(const std::u16string& name);
    virtual ~CreationNames() = default;

    std::u16string GetGlobalName() const { return m_GlobalName; }
    std::u16string GetLocalName() const { return m_LocalName; }
    std::u16string GetDefaultName() const { return m_DefaultName; }

    // The form that the scope code selects (empty for an unknown code).
    std::u16string GetScopedName(DWORD scope) const;

private:
    std::u16string m_GlobalName;
    std::u16string m_LocalName;
    std::u16string m_DefaultName;
};
} // namespace KvCommon
