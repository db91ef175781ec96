// The machine's queue of scripted message-box answers (`winsim msgbox answer ID`): each box
// takes the oldest answer meant for it, whatever process shows it. An answer is meant for
// every box, or only for the boxes of one user (the user of the showing thread's token), as
// a user can press only the buttons of his own boxes.
#pragma once

#include "core/internal_export.h"

#include <winnt.h>

#include <optional>
#include <string>

namespace winsim::msgbox
{
// Appends an answer for every box, or for the boxes of the user with this SID ("S-1-5-21-..."),
// as the calling thread's token may press them: a standard user only his own boxes' buttons
// (ERROR_ACCESS_DENIED for every box or another user's, nothing queued), an administrator or
// the system any box's, as a process of the host may. ERROR_SUCCESS once queued; throws
// machine::DbError when the machine cannot be written.
[[nodiscard]] WINSIM_INTERNAL DWORD QueueAnswer(int answer, const std::u16string& forUser = {});
// Takes the oldest answer meant for a box of the calling thread out of the queue; nothing when
// there is none or the queue cannot be read.
WINSIM_INTERNAL std::optional<int> TakeAnswer();
} // namespace winsim::msgbox
