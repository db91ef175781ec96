// UTF-8 and UTF-16 forms of the names and texts a stand-in journals, through the Win32
// conversion functions (an invalid sequence becomes U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace standin
{
std::string Narrow(std::u16string_view text);
std::u16string Wide(std::string_view text);
} // namespace standin
