// Directory-search wildcards as Windows matches them: '*' any run of characters, '?' any one,
// letters without case; "*.*" matches every name, and a trailing ".*" also matches a name
// without an extension.
#pragma once

#include <string_view>

namespace winsim::files
{
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);
bool HasWildcard(std::u16string_view pattern);
} // namespace winsim::files
