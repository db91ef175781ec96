// The machine's queue of scripted message-box answers (`winsim msgbox answer ID`): each box
// takes the oldest one, whatever process shows it.
#pragma once

#include "core/internal_export.h"

#include <optional>

namespace winsim::msgbox
{
// Appends an answer; throws machine::DbError when the machine cannot be written.
WINSIM_INTERNAL void QueueAnswer(int answer);
// Takes the oldest answer out of the queue; nothing when it is empty or cannot be read.
WINSIM_INTERNAL std::optional<int> TakeAnswer();
} // namespace winsim::msgbox
