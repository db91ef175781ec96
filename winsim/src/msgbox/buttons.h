// The buttons of a message box by its type, and the names of the answers.
#pragma once

#include <winuser.h>

#include "core/internal_export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::msgbox
{
struct Buttons
{
    std::vector<int> ids; // in the order shown
    int defaultId = IDOK;
    // What the close button (and Esc) gives; nothing when the box cannot be closed that way.
    std::optional<int> closeId;
};

// The buttons of a box type; nothing for a type whose button set is not one of Windows'.
WINSIM_INTERNAL std::optional<Buttons> ButtonsOf(UINT type);

// The queued answer that stands for the close button.
constexpr int kCloseAnswer = IDCLOSE;

// "OK", "Cancel", "Try Again", ... ("Close" for kCloseAnswer); "?" for no button.
WINSIM_INTERNAL const char* AnswerName(int id);
// An answer as a person or a test writes it: its number, its name ("yes", "Try Again") or
// its constant ("IDYES"), any case; "close" for the close button.
WINSIM_INTERNAL std::optional<int> ParseAnswer(std::string_view text);
} // namespace winsim::msgbox
