// The case-sensitivity flags of the machine's directories. The host's folders are all
// case-sensitive; the machine's are not, as on Windows, unless a directory is flagged. Flags
// are kept in machine.db by the directory's full Windows path, compared without case.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <optional>
#include <string_view>

namespace winsim::ntdll
{
// Whether the directory (a full Windows path) is flagged; false when the machine cannot say.
WINSIM_INTERNAL bool IsCaseSensitive(std::u16string_view directory);
// Sets or clears the flag; throws machine::DbError when the machine cannot be written.
WINSIM_INTERNAL void SetCaseSensitive(std::u16string_view directory, bool caseSensitive);
// The status that the machine's setting CaseSensitiveStatus gives the directory's queries.
std::optional<NTSTATUS> StatusSetting(std::u16string_view directory);
} // namespace winsim::ntdll
