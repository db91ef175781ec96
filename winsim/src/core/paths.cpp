// The mapping of Windows paths onto the machine's drive folders.
#include "core/paths.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "core/text.h"

#include <winerror.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace winsim::paths
{
namespace fs = std::filesystem;

namespace
{
bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// The current directory in full form, or C:\ when it is not a drive path.
std::u16string CurrentDirectory()
{
    const std::u16string& cwd = process::Current().currentDirectory;
    if (HasDrive(cwd) && (cwd.size() == 2 || cwd[2] == u'\\' || cwd[2] == u'/'))
        return cwd;
    return u"C:\\";
}

// Drops the trailing dots and spaces Windows does not keep in a name.
std::u16string_view TrimName(std::u16string_view name)
{
    if (name == u"." || name == u"..")
        return name;
    while (!name.empty() && (name.back() == u'.' || name.back() == u' '))
        name.remove_suffix(1);
    return name;
}

// Appends the names of `rest` (separated by "\") to `names`, folding "." and "..".
void FoldNames(std::u16string_view rest, std::vector<std::u16string_view>& names)
{
    size_t pos = 0;
    while (pos <= rest.size())
    {
        size_t end = rest.find(u'\\', pos);
        if (end == std::u16string_view::npos)
            end = rest.size();
        std::u16string_view name = TrimName(rest.substr(pos, end - pos));
        if (name == u"..")
        {
            if (!names.empty())
                names.pop_back();
        }
        else if (!name.empty() && name != u".")
        {
            names.emplace_back(name);
        }
        pos = end + 1;
    }
}

// Never destroyed, as the prefix itself.
const fs::path& CanonicalPrefix()
{
    static const fs::path& prefix = *new fs::path([]
    {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(machine::Prefix(), ec);
        return ec ? machine::Prefix() : p;
    }());
    return prefix;
}

// The drive letter of a canonical host path inside a drive folder, or 0.
char16_t DriveOf(const fs::path& canonical)
{
    fs::path rel = canonical.lexically_relative(CanonicalPrefix());
    auto it = rel.begin();
    if (it == rel.end())
        return 0;
    std::string first = it->string();
    if (first.size() != 7 || first.compare(0, 6, "drive_") != 0 || first[6] < 'a' || first[6] > 'z')
        return 0;
    return static_cast<char16_t>(first[6] - 32);
}

// Resolves a link (or a drive folder) to its canonical target inside the machine's drives.
bool FollowInside(const fs::path& link, fs::path& target)
{
    std::error_code ec;
    target = fs::weakly_canonical(link, ec);
    return !ec && DriveOf(target) != 0;
}

// Appends "/" and the UTF-8 form of a name to a host path.
void AppendName(std::string& path, std::u16string_view name)
{
    path += '/';
    text::AppendToUtf8(path, name);
}

// Looks up the entry named `name` without case in the folder `path` names, the exact spelling
// first: true with `path` extended to the entry and the host's stat of it (a link as a link);
// false with `path` extended by the name as written.
bool FindEntry(std::string& path, std::u16string_view name, struct stat& st)
{
    const size_t folderLength = path.size();
    AppendName(path, name);
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(path.substr(0, folderLength)), ec), end; !ec && it != end;
         it.increment(ec))
    {
        if (text::EqualNoCase(text::FromUtf8(it->path().filename().string()), name))
        {
            std::string found = it->path().native();
            if (::lstat(found.c_str(), &st) != 0)
                return false;
            path = std::move(found);
            return true;
        }
    }
    return false;
}

// Where a lookup has got to: the host path so far and the host's stat of it.
struct Walk
{
    std::string current;
    struct stat st = {};
    bool linked = false; // a link was followed on the way
    size_t missing = 0;  // names that do not exist (a name below a file counts as missing)
    bool currentIsDirectory = true;
};

// Looks the next name up; false with ERROR_ACCESS_DENIED for a link that leads out of the
// machine's drives.
bool Step(Walk& walk, std::u16string_view name, DWORD& error)
{
    if (walk.missing > 0 || !walk.currentIsDirectory)
    {
        AppendName(walk.current, name);
        ++walk.missing;
        return true;
    }
    if (!FindEntry(walk.current, name, walk.st))
    {
        ++walk.missing;
        return true;
    }
    if (S_ISLNK(walk.st.st_mode))
    {
        fs::path target;
        if (!FollowInside(walk.current, target))
        {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        // A link to something that does not exist leads nowhere yet.
        if (::stat(target.c_str(), &walk.st) != 0)
        {
            walk.st = {};
            ++walk.missing;
        }
        walk.current = std::move(target).native();
        walk.linked = true;
    }
    walk.currentIsDirectory = S_ISDIR(walk.st.st_mode);
    return true;
}

// Fills in what a finished lookup found; `parentIsDirectory`: the last name's folder exists.
void Finish(Walk& walk, bool parentIsDirectory, Mapped& mapped)
{
    if (walk.linked || walk.missing > 1 || !parentIsDirectory)
        mapped.folders.clear();
    mapped.host = std::move(walk.current);
    mapped.missing = walk.missing;
    if (walk.missing == 0)
        mapped.status = StatusOf(walk.st);
}

// The full form of a path to map; false with the Windows error for one that names no file of
// the machine's drives.
bool FullFormOf(std::u16string_view windowsPath, std::u16string& full, DWORD& error)
{
    if (DeviceOf(windowsPath) != Device::None)
    {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    full = FullPath(windowsPath);
    if (!full.empty())
        return true;
    std::u16string_view p = windowsPath;
    bool unc = p.size() >= 2 && (p[0] == u'\\' || p[0] == u'/') && (p[1] == u'\\' || p[1] == u'/');
    bool device = unc && p.size() >= 4 && (p[2] == u'.' || p[2] == u'?');
    error = p.empty() ? ERROR_PATH_NOT_FOUND
            : device  ? ERROR_FILE_NOT_FOUND
            : unc     ? ERROR_BAD_NETPATH
                      : ERROR_INVALID_NAME;
    return false;
}

// The names of a full form below its drive's root (each once, separated by one "\"); false
// with ERROR_INVALID_NAME for a name Windows refuses.
bool SplitNames(std::u16string_view full, std::vector<std::u16string_view>& names, DWORD& error)
{
    names.reserve(8);
    for (std::u16string_view rest = full.substr(3); !rest.empty();)
    {
        size_t end = std::min(rest.find(u'\\'), rest.size());
        names.push_back(rest.substr(0, end));
        if (HasInvalidNameChar(names.back()))
        {
            error = ERROR_INVALID_NAME;
            return false;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return true;
}

// Starts a walk at a drive's folder, which may be a link to another drive of the machine. A
// folder that is no link is its own canonical form, the prefix being canonical.
bool StartAtDrive(char16_t drive, Walk& walk, DWORD& error)
{
    walk.current = CanonicalPrefix().native();
    walk.current += "/drive_";
    walk.current += static_cast<char>(drive + 32);
    if (::lstat(walk.current.c_str(), &walk.st) == 0 && S_ISDIR(walk.st.st_mode))
        return true;
    fs::path target;
    if (::stat(walk.current.c_str(), &walk.st) != 0 || !S_ISDIR(walk.st.st_mode))
    {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!FollowInside(walk.current, target))
    {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    walk.current = std::move(target).native();
    walk.linked = true;
    return true;
}

// Looks up a name on the way to the last one; the folder it is in counts as one of the
// path's folders when it exists.
bool Enter(Walk& walk, std::u16string_view name, Mapped& mapped, DWORD& error)
{
    if (walk.missing == 0 && walk.currentIsDirectory)
        mapped.folders.push_back(StateOf(walk.st, walk.current.size()));
    return Step(walk, name, error);
}

// Takes the last name of a path: looked up, or, for Last::AsWritten when its folder exists,
// appended as written (`missing` and `status` then left as they are).
bool TakeLast(Walk& walk, std::u16string_view name, Last last, Mapped& mapped, DWORD& error)
{
    mapped.parentIsDirectory = walk.missing == 0 && walk.currentIsDirectory;
    if (last == Last::LookedUp || !mapped.parentIsDirectory)
    {
        if (!Enter(walk, name, mapped, error))
            return false;
        Finish(walk, mapped.parentIsDirectory, mapped);
        return true;
    }
    mapped.folders.push_back(StateOf(walk.st, walk.current.size()));
    AppendName(walk.current, name);
    if (walk.linked)
        mapped.folders.clear();
    mapped.host = std::move(walk.current);
    return true;
}
} // namespace

fs::file_status StatusOf(const struct stat& st)
{
    fs::file_type type = S_ISREG(st.st_mode)    ? fs::file_type::regular
                         : S_ISDIR(st.st_mode)  ? fs::file_type::directory
                         : S_ISLNK(st.st_mode)  ? fs::file_type::symlink
                         : S_ISFIFO(st.st_mode) ? fs::file_type::fifo
                         : S_ISSOCK(st.st_mode) ? fs::file_type::socket
                         : S_ISBLK(st.st_mode)  ? fs::file_type::block
                         : S_ISCHR(st.st_mode)  ? fs::file_type::character
                                                : fs::file_type::unknown;
    return fs::file_status(type, static_cast<fs::perms>(st.st_mode & 07777));
}

EntryState StateOf(const struct stat& st, size_t length)
{
    return EntryState{st.st_dev, st.st_ino, st.st_ctim, length};
}

bool HasDrive(std::u16string_view p)
{
    return p.size() >= 2 && IsLetter(p[0]) && p[1] == u':';
}

Device DeviceOf(std::u16string_view windowsPath)
{
    // Only the last name counts: "C:\nul\x" is a file in a folder named "nul".
    size_t slash = windowsPath.find_last_of(u"\\/");
    std::u16string_view name =
        slash == std::u16string_view::npos ? windowsPath : windowsPath.substr(slash + 1);
    if (slash == std::u16string_view::npos && HasDrive(name))
        name.remove_prefix(2);
    // What follows a dot or a colon does not count ("nul.txt", "COM1:"), nor do trailing blanks.
    name = name.substr(0, name.find_first_of(u".:"));
    while (!name.empty() && name.back() == u' ')
        name.remove_suffix(1);
    // No device name is longer than seven units (CONOUT$).
    if (name.size() > 7)
        return Device::None;
    char16_t units[7];
    for (size_t i = 0; i < name.size(); ++i)
        units[i] = text::UpperChar(name[i]);
    const std::u16string_view upper(units, name.size());
    if (upper == u"NUL")
        return Device::Null;
    if (upper == u"CON")
        return Device::Console;
    if (upper == u"CONIN$")
        return Device::ConsoleInput;
    if (upper == u"CONOUT$")
        return Device::ConsoleOutput;
    bool numbered = upper.size() == 4 && (upper.substr(0, 3) == u"COM" || upper.substr(0, 3) == u"LPT") &&
                    upper[3] >= u'1' && upper[3] <= u'9';
    return upper == u"PRN" || upper == u"AUX" || numbered ? Device::Other : Device::None;
}

bool IsDriveFolder(const std::filesystem::path& host)
{
    // "drive_x" right below the prefix, compared as text (every open asks, for each folder up to
    // its drive): the layer builds these paths with one separator between names.
    const std::string& path = host.native();
    const std::string& prefix = CanonicalPrefix().native();
    constexpr std::string_view kDrive = "/drive_";
    if (path.size() != prefix.size() + kDrive.size() + 1 || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(prefix.size(), kDrive.size(), kDrive) != 0)
        return false;
    const char letter = path.back();
    return letter >= 'a' && letter <= 'z';
}

bool HasInvalidNameChar(std::u16string_view name)
{
    for (char16_t c : name)
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
            c == u'*' || c == u'/' || c == u'\\')
            return true;
    return false;
}

std::u16string FullPath(std::u16string_view windowsPath)
{
    std::u16string p(windowsPath);
    for (auto& c : p)
        if (c == u'/')
            c = u'\\';
    if (p.rfind(u"\\\\?\\", 0) == 0)
        p.erase(0, 4);
    if (p.empty() || p.rfind(u"\\\\", 0) == 0)
        return {};

    std::u16string cwd; // the current directory, for a path relative to it
    char16_t drive;
    std::vector<std::u16string_view> names; // of `p` and `cwd`
    names.reserve(8);
    if (HasDrive(p))
    {
        drive = UpperLetter(p[0]);
        std::u16string_view rest = std::u16string_view(p).substr(2);
        if (rest.empty() || rest[0] != u'\\')
        {
            // "C:name" is relative to the current directory when that is on the same drive.
            cwd = CurrentDirectory();
            if (UpperLetter(cwd[0]) == drive)
                FoldNames(std::u16string_view(cwd).substr(2), names);
        }
        FoldNames(rest, names);
    }
    else
    {
        cwd = CurrentDirectory();
        drive = UpperLetter(cwd[0]);
        if (p[0] != u'\\')
            FoldNames(std::u16string_view(cwd).substr(2), names);
        FoldNames(p, names);
    }

    std::u16string out;
    out.reserve(3 + p.size() + cwd.size());
    out += drive;
    out += u":\\";
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i)
            out += u'\\';
        out += names[i];
    }
    return out;
}

bool Map(std::u16string_view windowsPath, Mapped& mapped, DWORD& error, Last last)
{
    mapped = Mapped{};
    std::u16string full;
    std::vector<std::u16string_view> names; // of `full`
    Walk walk;
    if (!FullFormOf(windowsPath, full, error) || !SplitNames(full, names, error) ||
        !StartAtDrive(full[0], walk, error))
        return false;
    // Walk the path: each name is looked up once, the type found for it saying whether the
    // next one can be in it.
    mapped.folders.reserve(names.size());
    for (size_t i = 0; i + 1 < names.size(); ++i)
        if (!Enter(walk, names[i], mapped, error))
            return false;
    // Then take the last name (none for the drive itself).
    if (names.empty())
    {
        mapped.parentIsDirectory = true;
        Finish(walk, true, mapped);
    }
    else if (!TakeLast(walk, names.back(), last, mapped, error))
        return false;
    mapped.windows = std::move(full);
    error = ERROR_SUCCESS;
    return true;
}

bool LookUpLast(Mapped& mapped, DWORD& error)
{
    const std::u16string_view windows = mapped.windows;
    const std::u16string_view name = windows.substr(windows.rfind(u'\\') + 1);
    std::string folder = mapped.host.native();
    folder.resize(mapped.folders.empty() ? 0 : mapped.folders.back().length);
    Walk walk{std::move(folder), {}, false};
    if (mapped.folders.empty() || name.empty() || !Step(walk, name, error))
    {
        if (mapped.folders.empty() || name.empty())
            error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    Finish(walk, true, mapped);
    error = ERROR_SUCCESS;
    return true;
}

bool ToHost(std::u16string_view windowsPath, std::filesystem::path& host, DWORD& error)
{
    Mapped mapped;
    if (!Map(windowsPath, mapped, error))
        return false;
    host = std::move(mapped.host);
    return true;
}

std::u16string ToWindows(const std::filesystem::path& host)
{
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(host, ec);
    if (ec)
        return {};
    char16_t drive = DriveOf(canonical);
    if (!drive)
        return {};
    fs::path rel = canonical.lexically_relative(CanonicalPrefix());
    std::u16string out(1, drive);
    out += u":";
    auto it = rel.begin();
    for (++it; it != rel.end(); ++it)
    {
        if (it->empty() || *it == ".")
            continue;
        out += u"\\" + text::FromUtf8(it->string());
    }
    if (out.size() == 2)
        out += u"\\";
    return out;
}
} // namespace winsim::paths
