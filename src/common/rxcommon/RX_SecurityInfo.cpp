#include "RX_SecurityInfo.h"

#include <algorithm>

namespace RX::AccessControl
{
namespace
{
// A-Z lowered, as the common library's comparison without case does.
char16_t Lowered(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// <0, 0 or >0 as `a` sorts before, with or after `b` when case is ignored.
int CompareWithoutCase(const std::u16string& a, const std::u16string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        char16_t x = Lowered(a[i]), y = Lowered(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

bool SecurityObjectKey::operator<(const SecurityObjectKey& other) const
{
    int names = CompareWithoutCase(m_strName, other.m_strName);
    if (names != 0)
        return names < 0;
    return m_dwType < other.m_dwType;
}

const AceEntry* FindAceEntry(const ArrayOfAce& entries, const AceKey& key)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const AceEntry& e) { return key.Matches(e); });
    return it == entries.end() ? nullptr : &*it;
}
} // namespace RX::AccessControl
