#include "files/wildcard.h"

#include "core/text.h"

#include <string>

namespace winsim::files
{
namespace
{
// Classic '*' and '?' matching with backtracking to the last star.
bool Glob(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            resume = n;
        }
        else if (star != std::u16string_view::npos)
        {
            p = star + 1;
            n = ++resume;
        }
        else
        {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
} // namespace

bool HasWildcard(std::u16string_view pattern)
{
    return pattern.find_first_of(u"*?") != std::u16string_view::npos;
}

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name)
{
    std::u16string p = text::Upper(pattern);
    std::u16string n = text::Upper(name);
    if (p == u"*.*")
        return true;
    if (Glob(p, n))
        return true;
    // "name.*" also matches "name": the dot and the stars may stand for nothing.
    size_t stars = p.find_last_not_of(u'*');
    if (stars != std::u16string::npos && stars + 1 < p.size() && p[stars] == u'.' &&
        n.find(u'.') == std::u16string::npos)
        return Glob(std::u16string_view(p).substr(0, stars), n);
    return false;
}
} // namespace winsim::files
