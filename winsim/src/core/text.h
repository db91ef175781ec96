// UTF-8 / UTF-16 conversion and Windows-style case-insensitive comparison for the layer's
// own use (the Win32 conversion functions stand in stringapiset.h).
#pragma once

#include "core/internal_export.h"

#include <string>
#include <string_view>

namespace winsim::text
{
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
WINSIM_INTERNAL std::string ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of a text, as ToUtf8 gives it, to `out`.
WINSIM_INTERNAL void AppendToUtf8(std::string& out, std::u16string_view text);
// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
WINSIM_INTERNAL std::u16string FromUtf8(std::string_view text);
// The offset of the first byte that is not part of valid UTF-8, npos when all of it is: for
// input that must be refused rather than read with U+FFFD in it.
WINSIM_INTERNAL size_t InvalidUtf8At(std::string_view text);

// Every UTF-16 unit on its own as UTF-8, a surrogate (paired or not) in its three-byte form:
// any sequence of units survives, and the bytes sort as the units do. FromUnitUtf8 gives the
// units back and also reads standard UTF-8 (four-byte sequences become surrogate pairs).
WINSIM_INTERNAL std::string ToUnitUtf8(std::u16string_view text);
WINSIM_INTERNAL std::u16string FromUnitUtf8(std::string_view bytes);

// Upper case of one UTF-16 unit the way Windows compares names: the simple Unicode uppercase
// mapping of the unit's character.
WINSIM_INTERNAL char16_t UpperChar(char16_t c);
WINSIM_INTERNAL std::u16string Upper(std::u16string_view text);
WINSIM_INTERNAL bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 like wcsicmp, comparing the upper-cased units.
WINSIM_INTERNAL int CompareNoCase(std::u16string_view a, std::u16string_view b);

// The value of a hexadecimal digit of either case, -1 for any other character.
WINSIM_INTERNAL int HexDigit(char16_t c);

// Narrow ASCII helpers for the layer's settings and tool.
WINSIM_INTERNAL bool EqualNoCase(std::string_view a, std::string_view b);
} // namespace winsim::text
