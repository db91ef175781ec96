// Whether the machine's database (machine.db) can be trusted, for the tool to say so once
// before a command meets the damage as its calls' Windows errors.
#pragma once

#include "core/internal_export.h"

#include <optional>
#include <string>

namespace winsim::machine
{
// The file in the machine folder that keeps what machine.db was when it was last found sound.
inline constexpr const char* kSoundStamp = "machine.db-checked";

// SQLite's words for what is damaged in the machine's database (its quick check, or the error
// of reading it), or nothing when it is sound or cannot be asked (busy, missing). A database
// found sound before and unchanged since, with its log, is not read again.
WINSIM_INTERNAL std::optional<std::string> MachineStoreDamage();

// The message for a damaged database: which file, SQLite's words, and what to do.
WINSIM_INTERNAL std::string MachineStoreDamageMessage(const std::string& damage);
} // namespace winsim::machine
