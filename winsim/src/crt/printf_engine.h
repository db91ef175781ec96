// The one printf engine behind every formatting function of the run-time library, with the
// Microsoft format rules (see wcrt.h).
#pragma once

#include <cstdarg>
#include <cstddef>

namespace winsim::crt
{
// Formats into out, of which at most capacity units are written (no terminator is added),
// and returns the length of the whole text in units, or -1 when the format is invalid (an
// unknown or unsupported conversion, %n). The argument list is copied, not consumed.
ptrdiff_t FormatText(char16_t* out, size_t capacity, const char16_t* format, va_list args);
ptrdiff_t FormatText(char* out, size_t capacity, const char* format, va_list args);
} // namespace winsim::crt
