// Reading and rewriting whole ini files of the machine.
//
// Encoding: the machine writes its ini files in UTF-8 without a byte-order mark, which is the
// machine's ANSI code page, so a new file is what Windows would write, and people and tests
// can read it. A file that begins with a UTF-16LE or UTF-8 byte-order mark is read as such and
// rewritten in its own encoding, as Windows keeps a Unicode profile Unicode. A file without a
// mark is read in the ANSI code page, and bytes that do not decode read as U+FFFD; a rewrite
// writes only the lines its edit wrote, so every other line keeps its bytes (those that do not
// decode included) and its line end. A rewrite that fails (a full disk) leaves the file as it was.
//
// Each access takes part in the share modes of the file's open handles (reads share reading
// and writing, like the profile functions of Windows), and holds a host lock on the file for
// its duration, so that a reader never sees another process's rewrite half done.
#pragma once

#include "files/profile_document.h"

#include <winnt.h>

#include <functional>
#include <string>

namespace winsim::files
{
// The Windows path of a profile file name: a name without a folder lives in C:\Windows,
// no name at all is win.ini.
std::u16string ProfilePath(const char16_t* fileName);

// Reads the file into `document`; ERROR_FILE_NOT_FOUND (an empty document) when it does not
// exist, or another Windows error.
DWORD ReadProfile(const std::u16string& path, ProfileDocument& document);

// Applies `edit` to the file's document and writes the result back when `edit` returns true.
// A missing file is created (but not its folder) when `create` is set; otherwise the edit sees
// an empty document and nothing is written.
DWORD UpdateProfile(const std::u16string& path, bool create, const std::function<bool(ProfileDocument&)>& edit);
} // namespace winsim::files
