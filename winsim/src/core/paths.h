// Windows paths of the simulated machine and the host paths behind them. "C:\x\y" lives
// under <prefix>/drive_c/; names match without case and keep their case; no Windows path
// maps outside the machine's drives: ".." stops at the drive root, and a link whose target
// leaves the drives is refused.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::paths
{
// The absolute, normalised Windows form of a path ("C:\dir\file"): relative paths resolve
// against the process's current directory ("C:x" against it when it is on C:, else against
// C:\), "/" becomes "\", repeated separators collapse, "." and ".." are folded (".." stops at
// the drive root), trailing dots and spaces of a name are dropped, a trailing separator is
// dropped, "\\?\" is taken off. Empty for what names no drive path: an empty text, UNC and
// device paths.
WINSIM_INTERNAL std::u16string FullPath(std::u16string_view windowsPath);

// True when a path begins with a drive letter and a colon ("C:", "c:\x", "C:x").
WINSIM_INTERNAL bool HasDrive(std::u16string_view path);

// What the host's stat said of a folder or file just then: a change of its entries, its
// contents or its extended attributes gives it another change time.
struct EntryState
{
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {};
    size_t length = 0; // a folder's host path is this many bytes of the mapped host path
};
WINSIM_INTERNAL EntryState StateOf(const struct stat& st, size_t length = 0);
// The std::filesystem form of what a stat said of a file's type and permissions.
WINSIM_INTERNAL std::filesystem::file_status StatusOf(const struct stat& st);

// Where a Windows path lands on the host.
struct Mapped
{
    std::u16string windows;     // FullPath of the input
    std::filesystem::path host; // existing part resolved (case, links), the rest as written
    // How many trailing names do not exist: 0 the whole path exists, 1 only the last name is
    // missing. A name below an existing file counts as missing.
    size_t missing = 0;
    bool parentIsDirectory = false; // the folder that holds the last name exists as a folder
    // What the whole path names (a link followed) as the lookup found it, when it exists: its
    // opener need not look it up again.
    std::filesystem::file_status status;
    // The folders from the drive's down to the one that holds the last name, when the lookup
    // reached that one without following a link; else empty.
    std::vector<EntryState> folders;
    // What a stat of the open file said, when its opener set it: the file's own descriptor
    // then counts as read before while the file is unchanged.
    std::optional<EntryState> self;
};

// Whether a mapping looks the last name up (true to Windows' spelling rules), or takes it as
// written for an opener that opens it at once and looks it up (LookUpLast) when that fails:
// then the host path ends in the name as written, `missing` counts only the folders above
// it and `status` is left empty.
enum class Last
{
    LookedUp,
    AsWritten,
};

// Maps a Windows path. False with the Windows error when it cannot name anything of the
// machine: ERROR_PATH_NOT_FOUND (empty path, unknown drive), ERROR_BAD_NETPATH (UNC),
// ERROR_FILE_NOT_FOUND (a device path or a device name: they name no file of a drive),
// ERROR_INVALID_NAME (a name with < > : " | ? * or a control character),
// ERROR_ACCESS_DENIED (a link whose target lies outside the machine's drives).
WINSIM_INTERNAL bool Map(std::u16string_view windowsPath, Mapped& mapped, DWORD& error, Last last = Last::LookedUp);

// Looks up the last name of a mapping made with Last::AsWritten that found its folders (none
// missing, `folders` not empty), as Map would have: the result is Map's.
WINSIM_INTERNAL bool LookUpLast(Mapped& mapped, DWORD& error);

// The host path of a Windows path (Map without the details).
WINSIM_INTERNAL bool ToHost(std::u16string_view windowsPath, std::filesystem::path& host, DWORD& error);

// The Windows form of a host path inside one of the machine's drives ("C:\Program Files\...");
// empty for a host path outside them.
WINSIM_INTERNAL std::u16string ToWindows(const std::filesystem::path& host);

// The devices a Windows path can name instead of a file: its last name is CON, CONIN$, CONOUT$,
// NUL, PRN, AUX, COM1-COM9 or LPT1-LPT9, in any case, in any folder, with or without an
// extension ("C:\logs\nul.txt"), or it is such a name after "\\.\".
enum class Device
{
    None,
    Null,
    Console,       // the console's input for reading, its output for writing
    ConsoleInput,  // CONIN$
    ConsoleOutput, // CONOUT$
    Other,         // a printer or a serial or parallel port, which the machine does not have
};
WINSIM_INTERNAL Device DeviceOf(std::u16string_view windowsPath);

// True when a host path is one of the machine's drive folders (the host form of "C:\").
bool IsDriveFolder(const std::filesystem::path& host);

// True when a name holds a character Windows refuses in file names (wildcards included).
bool HasInvalidNameChar(std::u16string_view name);
} // namespace winsim::paths
