// CreateFileW: opens or creates a file, or opens a directory, of the machine's drives.
#include <fileapi.h>
#include <winbase.h>
#include <errhandlingapi.h>
#include <handleapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/paths.h"
#include "files/file_info.h"
#include "files/file_object.h"
#include "files/file_security.h"
#include "files/host_error.h"
#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using winsim::FailWith;

namespace
{
using winsim::UniqueFd;
using winsim::files::FileObject;

ACCESS_MASK MapGenericRights(DWORD desired)
{
    ACCESS_MASK access = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ)
        access |= FILE_GENERIC_READ;
    if (desired & GENERIC_WRITE)
        access |= FILE_GENERIC_WRITE;
    if (desired & GENERIC_EXECUTE)
        access |= FILE_GENERIC_EXECUTE;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        access |= FILE_ALL_ACCESS;
    return access;
}

int OpenFlags(ACCESS_MASK access)
{
    int flags = O_CLOEXEC | O_NOFOLLOW;
    if (access & (FILE_WRITE_DATA | FILE_APPEND_DATA))
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    if ((access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA))
        flags |= O_APPEND;
    return flags;
}

// The rights a file marked read-only refuses.
constexpr ACCESS_MASK kReadOnlyRefuses = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;

// The rights a handle to a running program's image can have: its loader holds it against
// writing.
constexpr ACCESS_MASK kImageRights = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// The open of a running program's image, which the host refuses for writing: the caller's
// access is checked first (ERROR_ACCESS_DENIED), then a writer gets ERROR_SHARING_VIOLATION,
// and MAXIMUM_ALLOWED gets a handle that reads and runs it (`access` narrowed).
DWORD OpenRunningImage(const std::filesystem::path& host, ACCESS_MASK& access, DWORD desired, bool truncates,
                       UniqueFd& fd)
{
    if (DWORD denied = winsim::files::CheckAccess(host, desired | (truncates ? FILE_WRITE_DATA : 0)))
        return denied;
    bool writes = MapGenericRights(desired & ~MAXIMUM_ALLOWED) & ~kImageRights;
    if (!(desired & MAXIMUM_ALLOWED) || truncates || writes)
        return ERROR_SHARING_VIOLATION;
    access &= kImageRights;
    fd = UniqueFd(::open(host.c_str(), OpenFlags(access)));
    return fd.Valid() ? ERROR_SUCCESS : winsim::files::FromErrno(errno);
}

// One open of a path that exists: a directory (only with backup semantics) or a file.
// ERROR_SUCCESS, or the Windows error; ERROR_FILE_NOT_FOUND when it vanished meanwhile.
// `access` is what the handle will hold (narrowed for a running program's image).
DWORD OpenExisting(const std::filesystem::path& host, std::filesystem::file_status status, ACCESS_MASK& access,
                   DWORD desired, DWORD disposition, DWORD flags, UniqueFd& fd, bool& directory)
{
    // What the path's lookup found, else (a file that another opener created meanwhile) looked up now.
    if (status.type() == std::filesystem::file_type::none)
    {
        std::error_code ec;
        status = std::filesystem::status(host, ec);
        if (ec)
            return winsim::files::FromErrno(ec.value());
    }
    directory = status.type() == std::filesystem::file_type::directory;
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (directory)
    {
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW || truncates)
            return ERROR_ACCESS_DENIED;
        fd = UniqueFd(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    }
    else
    {
        if (disposition == CREATE_NEW)
            return ERROR_FILE_EXISTS;
        if (status.type() != std::filesystem::file_type::regular)
            return ERROR_ACCESS_DENIED;
        bool changes = (access & kReadOnlyRefuses) || truncates;
        if (changes && winsim::files::IsReadOnly(status))
        {
            // A file marked read-only refuses what writes it; MAXIMUM_ALLOWED asking for no
            // more gets the rights that do not write it (`access` narrowed).
            bool asked = MapGenericRights(desired & ~MAXIMUM_ALLOWED) & kReadOnlyRefuses;
            if (!(desired & MAXIMUM_ALLOWED) || truncates || asked || (flags & FILE_FLAG_DELETE_ON_CLOSE))
                return ERROR_ACCESS_DENIED;
            access &= ~kReadOnlyRefuses;
        }
        // Overwriting truncates even through a handle that may only read.
        int openFlags = OpenFlags(access);
        if (truncates)
            openFlags = (openFlags & ~O_ACCMODE) | O_RDWR;
        fd = UniqueFd(::open(host.c_str(), openFlags));
        if (!fd.Valid() && errno == ETXTBSY)
            return OpenRunningImage(host, access, desired, truncates, fd);
    }
    return fd.Valid() ? ERROR_SUCCESS : winsim::files::FromErrno(errno);
}

// Opens a name mapped as written for reading, neither waiting for a pipe's writer nor taking
// a terminal: true with the file (or the folder, with backup semantics) open and what it is;
// false for another spelling, a link, what is neither, any failure.
bool OpenAsWritten(winsim::paths::Mapped& mapped, DWORD flags, UniqueFd& fd, bool& directory)
{
    fd = UniqueFd(::open(mapped.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
    {
        fd.Reset();
        return false;
    }
    directory = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(directory && (flags & FILE_FLAG_BACKUP_SEMANTICS)))
    {
        fd.Reset();
        return false;
    }
    mapped.status = winsim::paths::StatusOf(st);
    mapped.self = winsim::paths::StateOf(st);
    return true;
}

// Maps the path of an open. One that reads what exists (no writing, truncating or deleting)
// opens the name as written at once, the open telling what it opened and the file's own
// descriptor counting as read before while the file is unchanged (`opened` true, with `fd` and
// `directory` set); when that fails the name is looked up as for any open.
bool MapForOpen(LPCWSTR name, ACCESS_MASK access, DWORD disposition, DWORD flags, winsim::paths::Mapped& mapped,
                UniqueFd& fd, bool& directory, bool& opened, DWORD& error)
{
    opened = false;
    bool reads = !(access & kReadOnlyRefuses) && (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS) &&
                 !(flags & FILE_FLAG_DELETE_ON_CLOSE);
    if (!reads)
        return winsim::paths::Map(name, mapped, error);
    if (!winsim::paths::Map(name, mapped, error, winsim::paths::Last::AsWritten))
        return false;
    // The drive itself, a link on the way or a missing folder: the whole lookup.
    if (mapped.folders.empty() || mapped.missing != 0)
        return winsim::paths::Map(name, mapped, error);
    opened = OpenAsWritten(mapped, flags, fd, directory);
    return opened || winsim::paths::LookUpLast(mapped, error);
}

// Opens one of the devices a name can stand for: NUL reads nothing and takes every write, the
// console is this process's standard input or output. The machine has no printers or ports.
HANDLE OpenDevice(winsim::paths::Device device, ACCESS_MASK access)
{
    using winsim::paths::Device;
    bool writes = (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    UniqueFd fd;
    std::u16string name;
    if (device == Device::Null)
    {
        fd = UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
        name = u"\\\\.\\NUL";
    }
    else if (device == Device::ConsoleInput || (device == Device::Console && !writes))
    {
        fd = UniqueFd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
        name = u"CONIN$";
    }
    else if (device == Device::ConsoleOutput || device == Device::Console)
    {
        fd = UniqueFd(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
        name = u"CONOUT$";
    }
    else
    {
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    if (!fd.Valid())
        return FailWith(winsim::files::FromErrno(errno), INVALID_HANDLE_VALUE);
    FileObject::Options options;
    options.access = access;
    auto file = std::make_shared<FileObject>(std::move(fd), std::filesystem::path(), std::move(name), options);
    HANDLE handle = winsim::handles::Insert(std::move(file), access);
    SetLastError(ERROR_SUCCESS);
    return handle;
}
} // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    ACCESS_MASK access = MapGenericRights(dwDesiredAccess);
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(dwDesiredAccess & GENERIC_WRITE))
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

    if (auto device = winsim::paths::DeviceOf(lpFileName); device != winsim::paths::Device::None)
        return OpenDevice(device, access);

    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    UniqueFd fd;
    bool existed = true;
    bool directory = false;
    bool created = false;
    bool opened = false;
    if (!MapForOpen(lpFileName, access, dwCreationDisposition, dwFlagsAndAttributes, mapped, fd, directory, opened,
                    error))
        return FailWith(error, INVALID_HANDLE_VALUE);
    if (!opened)
    {
        if (mapped.missing > 1 || !mapped.parentIsDirectory)
            return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
        existed = mapped.missing == 0;
        if (existed)
            error = OpenExisting(mapped.host, mapped.status, access, dwDesiredAccess, dwCreationDisposition,
                                 dwFlagsAndAttributes, fd, directory);
    }
    if (!existed || error == ERROR_FILE_NOT_FOUND)
    {
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
            return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
        std::string sd;
        if (DWORD refused = winsim::files::SecurityForNew(mapped.host.parent_path(), false, lpSecurityAttributes, sd))
            return FailWith(refused, INVALID_HANDLE_VALUE);
        mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
        fd = UniqueFd(::open(mapped.host.c_str(), OpenFlags(access) | O_CREAT | O_EXCL, mode));
        if (fd.Valid())
        {
            existed = false;
            created = true;
            error = sd.empty() ? ERROR_SUCCESS : winsim::files::WriteSecurity(mapped.host, sd, fd.Get());
            if (error != ERROR_SUCCESS)
                ::unlink(mapped.host.c_str());
        }
        else if (errno == EEXIST) // created by someone else meanwhile
        {
            existed = true;
            error = OpenExisting(mapped.host, {}, access, dwDesiredAccess, dwCreationDisposition,
                                 dwFlagsAndAttributes, fd, directory);
        }
        else
        {
            error = winsim::files::FromErrno(errno);
        }
    }
    if (error != ERROR_SUCCESS)
        return FailWith(error, INVALID_HANDLE_VALUE);
    if (!created)
    {
        // An open of what exists is checked against its descriptor; overwriting it needs the
        // right to write its data whatever the handle is to do.
        bool truncates = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
        ACCESS_MASK granted = 0;
        error = winsim::files::CheckAccess(mapped, dwDesiredAccess | (truncates ? FILE_WRITE_DATA : 0), granted,
                                           fd.Get());
        if (error != ERROR_SUCCESS)
            return FailWith(error, INVALID_HANDLE_VALUE);
        if (dwDesiredAccess & MAXIMUM_ALLOWED)
            access &= granted;
    }

    error = winsim::files::RecordShareAccess(fd.Get(), access, dwShareMode);
    if (error != ERROR_SUCCESS)
    {
        if (created)
            ::unlink(mapped.host.c_str());
        return FailWith(error, INVALID_HANDLE_VALUE);
    }
    bool truncate = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
    if (truncate && ::ftruncate(fd.Get(), 0) != 0)
        return FailWith(winsim::files::FromErrno(errno), INVALID_HANDLE_VALUE);

    FileObject::Options options;
    options.access = access;
    options.directory = directory;
    options.deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    auto file = std::make_shared<FileObject>(std::move(fd), std::move(mapped.host), std::move(mapped.windows), options);
    HANDLE handle = winsim::handles::Insert(std::move(file), access);
    bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

WINSIM_EXPORT("kernel32.dll", CreateFileW);
