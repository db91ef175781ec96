// The Windows text of an error code, for the tool's messages: what FormatMessageW gives from the
// system's message table.
#pragma once

#include <winnt.h>

#include <string>

namespace winsim::tool
{
// "Access is denied." for ERROR_ACCESS_DENIED, without the text's line end; "Windows error N."
// for a code the system has no text for.
std::string SystemMessage(DWORD error);

// The code with its text, for the tool's own failure lines: "Windows error 2: The system cannot
// find the file specified."; `insert` fills the text's "%1" (the program of "%1 is not a valid
// Win32 application.").
std::string WindowsError(DWORD error, const std::string& insert = std::string());
} // namespace winsim::tool
