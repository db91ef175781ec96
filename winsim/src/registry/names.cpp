#include "registry/names.h"

#include <winerror.h>

namespace winsim::registry
{
DWORD SplitPath(const char16_t* path, std::vector<std::u16string>& names)
{
    names.clear();
    std::u16string_view rest = NameOf(path);
    if (rest.empty())
        return ERROR_SUCCESS;
    if (rest.front() == u'\\')
        return ERROR_BAD_PATHNAME;
    if (rest.back() == u'\\')
        rest.remove_suffix(1);
    while (true)
    {
        size_t cut = rest.find(u'\\');
        std::u16string_view name = rest.substr(0, cut);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        if (name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.emplace_back(name);
        if (cut == std::u16string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(cut + 1);
    }
}

std::u16string_view NameOf(const char16_t* name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}
} // namespace winsim::registry
