// Where the machine's system modules live.
#pragma once

#include <string_view>

namespace winsim::loader
{
inline constexpr std::u16string_view SystemFolder()
{
    return u"C:\\Windows\\System32";
}
inline constexpr std::u16string_view WindowsFolder()
{
    return u"C:\\Windows";
}
} // namespace winsim::loader
