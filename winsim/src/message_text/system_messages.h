// The system's own message table, read by FormatMessageW with FORMAT_MESSAGE_FROM_SYSTEM.
#pragma once

#include <winbase.h>

namespace winsim::message_text
{
// An entry with a null Text ends it, as it ends a library's "MessageTable".
extern const MESSAGE_TABLE_ENTRY kSystemMessages[];
} // namespace winsim::message_text
