// PathFindFileNameA and PathFindFileNameW.
#include <shlwapi.h>

#include "core/builtin_modules.h"

namespace
{
template <typename Char>
bool IsSeparator(Char c)
{
    return c == '\\' || c == '/' || c == ':';
}

template <typename Char>
const Char* FindFileName(const Char* path)
{
    if (!path)
        return nullptr;
    const Char* name = path;
    for (const Char* p = path; *p; ++p)
        if (IsSeparator(*p) && p[1] && !IsSeparator(p[1]))
            name = p + 1;
    return name;
}
} // namespace

LPCSTR PathFindFileNameA(LPCSTR pszPath)
{
    return FindFileName(pszPath);
}

LPCWSTR PathFindFileNameW(LPCWSTR pszPath)
{
    return FindFileName(pszPath);
}

WINSIM_EXPORT("shlwapi.dll", PathFindFileNameA);
WINSIM_EXPORT("shlwapi.dll", PathFindFileNameW);
