// Whether a file is a program the machine can start: an executable image whose headers and
// loadable segments lie within the file (an interpreter script, "#!", counts too). A text
// file or a truncated image is not, and CreateProcessW answers ERROR_BAD_EXE_FORMAT for it
// rather than starting something that fails at once.
#pragma once

#include <filesystem>

namespace winsim::process
{
bool IsProgramImage(const std::filesystem::path& hostPath);
} // namespace winsim::process
