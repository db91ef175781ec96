// The machine's queue of scripted message-box answers (`winsim msgbox answer ID`): each box
// takes the oldest one, whatever process shows it.
#pragma once

#include <optional>

namespace winsim::msgbox
{
// Appends an answer; throws machine::DbError when the machine cannot be written.
void QueueAnswer(int answer);
// Takes the oldest answer out of the queue; nothing when it is empty or cannot be read.
std::optional<int> TakeAnswer();
} // namespace winsim::msgbox
