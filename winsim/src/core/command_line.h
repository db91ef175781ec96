// Windows command lines: how the C run-time splits one into arguments and how to build one
// that splits back into the given arguments.
//
// Splitting: arguments are separated by spaces and tabs. The first one (the program) ends at
// the first space or tab outside double quotes; its quotes are dropped and backslashes kept.
// In the others, 2n backslashes before a double quote give n backslashes and the quote opens
// or closes a quoted part; 2n+1 backslashes give n backslashes and a literal quote; other
// backslashes are literal; inside a quoted part, two double quotes give one literal quote and
// end the part. A quoted part that never closes runs to the end.
#pragma once

#include <winsim/machine.h>

#include "core/internal_export.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsim::process
{
// SplitCommandLine is declared in the public face (winsim/machine.h).

// One argument, quoted when it holds spaces, tabs or quotes (or is empty).
std::u16string QuoteArgument(std::u16string_view argument);
WINSIM_INTERNAL std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);
} // namespace winsim::process
