// A message box shown as text on a terminal, its button asked for.
#pragma once

#include "msgbox/buttons.h"
#include "core/internal_export.h"

#include <cstdio>
#include <string>

namespace winsim::msgbox
{
// True when the process has a terminal to ask on (standard input is one).
bool HasTerminal();

// Writes the box to out and reads the button from in: its number in the list, its name, or
// "close" when the box can be closed; an empty line or the end of the input presses the
// default button. Asks again after an answer that is none of these.
WINSIM_INTERNAL int AskOnTerminal(const std::string& caption, const std::string& text, const Buttons& buttons, FILE* in,
                  FILE* out);
} // namespace winsim::msgbox
