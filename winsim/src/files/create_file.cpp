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
    ACCESS_MASK access =
        desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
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

// What an open asks for, as its caller wrote it.
struct Request
{
    DWORD desired; // the access, generic rights and MAXIMUM_ALLOWED as written
    DWORD share;
    DWORD disposition;
    DWORD flags; // flags and attributes
    LPSECURITY_ATTRIBUTES security;

    bool Truncates() const { return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING; }
};

bool IsValid(const Request& request)
{
    if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING)
        return false;
    return request.disposition != TRUNCATE_EXISTING || (request.desired & GENERIC_WRITE);
}

// What the lookup of an open's path found: the mapped path, whether it existed and, once it is
// open, its descriptor and whether it is a folder; `error` when the lookup failed.
struct Found
{
    winsim::paths::Mapped mapped;
    UniqueFd fd;
    bool directory = false;
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
};

// The open of a running program's image, which the host refuses for writing: the caller's
// access is checked first (ERROR_ACCESS_DENIED), then a writer gets ERROR_SHARING_VIOLATION,
// and MAXIMUM_ALLOWED gets a handle that reads and runs it (`access` narrowed).
DWORD OpenRunningImage(const Request& request, ACCESS_MASK& access, Found& found)
{
    const std::filesystem::path& host = found.mapped.host;
    if (DWORD denied =
            winsim::files::CheckAccess(host, request.desired | (request.Truncates() ? FILE_WRITE_DATA : 0)))
        return denied;
    bool writes = MapGenericRights(request.desired & ~MAXIMUM_ALLOWED) & ~kImageRights;
    if (!(request.desired & MAXIMUM_ALLOWED) || request.Truncates() || writes)
        return ERROR_SHARING_VIOLATION;
    access &= kImageRights;
    found.fd = UniqueFd(::open(host.c_str(), OpenFlags(access)));
    return found.fd.Valid() ? ERROR_SUCCESS : winsim::files::FromErrno(errno);
}

// Opens a folder that exists, which only an open with backup semantics that neither creates
// nor overwrites may.
DWORD OpenFolder(const Request& request, Found& found)
{
    if (!(request.flags & FILE_FLAG_BACKUP_SEMANTICS) || request.disposition == CREATE_NEW ||
        request.Truncates())
        return ERROR_ACCESS_DENIED;
    found.fd = UniqueFd(::open(found.mapped.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    return found.fd.Valid() ? ERROR_SUCCESS : winsim::files::FromErrno(errno);
}

// Opens a file that exists, `status` being what the lookup found of it.
DWORD OpenFile(const Request& request, std::filesystem::file_status status, ACCESS_MASK& access, Found& found)
{
    if (request.disposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    if (status.type() != std::filesystem::file_type::regular)
        return ERROR_ACCESS_DENIED;
    bool changes = (access & kReadOnlyRefuses) || request.Truncates();
    if (changes && winsim::files::IsReadOnly(status))
    {
        // A file marked read-only refuses what writes it; MAXIMUM_ALLOWED asking for no
        // more gets the rights that do not write it (`access` narrowed).
        bool asked = MapGenericRights(request.desired & ~MAXIMUM_ALLOWED) & kReadOnlyRefuses;
        if (!(request.desired & MAXIMUM_ALLOWED) || request.Truncates() || asked ||
            (request.flags & FILE_FLAG_DELETE_ON_CLOSE))
            return ERROR_ACCESS_DENIED;
        access &= ~kReadOnlyRefuses;
    }
    // Overwriting truncates even through a handle that may only read.
    int openFlags = OpenFlags(access);
    if (request.Truncates())
        openFlags = (openFlags & ~O_ACCMODE) | O_RDWR;
    found.fd = UniqueFd(::open(found.mapped.host.c_str(), openFlags));
    if (!found.fd.Valid() && errno == ETXTBSY)
        return OpenRunningImage(request, access, found);
    return found.fd.Valid() ? ERROR_SUCCESS : winsim::files::FromErrno(errno);
}

// One open of a path that exists: a directory (only with backup semantics) or a file.
// ERROR_SUCCESS, or the Windows error; ERROR_FILE_NOT_FOUND when it vanished meanwhile.
// `status` is what the path's lookup found, else (a file that another opener created
// meanwhile) it is looked up now; `access` is what the handle will hold (narrowed for a file
// marked read-only or a running program's image).
DWORD OpenExisting(const Request& request, std::filesystem::file_status status, ACCESS_MASK& access,
                   Found& found)
{
    if (status.type() == std::filesystem::file_type::none)
    {
        std::error_code ec;
        status = std::filesystem::status(found.mapped.host, ec);
        if (ec)
            return winsim::files::FromErrno(ec.value());
    }
    found.directory = status.type() == std::filesystem::file_type::directory;
    return found.directory ? OpenFolder(request, found) : OpenFile(request, status, access, found);
}

// Opens a name mapped as written for reading, neither waiting for a pipe's writer nor taking
// a terminal: true with the file (or the folder, with backup semantics) open and what it is;
// false for another spelling, a link, what is neither, any failure.
bool OpenAsWritten(DWORD flags, Found& found)
{
    found.fd = UniqueFd(
        ::open(found.mapped.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!found.fd.Valid() || ::fstat(found.fd.Get(), &st) != 0)
    {
        found.fd.Reset();
        return false;
    }
    found.directory = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(found.directory && (flags & FILE_FLAG_BACKUP_SEMANTICS)))
    {
        found.fd.Reset();
        return false;
    }
    found.mapped.status = winsim::paths::StatusOf(st);
    found.mapped.self = winsim::paths::StateOf(st);
    return true;
}

// Maps the path of an open. One that only reads what exists opens the name as written at once,
// the open telling what it opened and the file's own descriptor counting as read before while
// the file is unchanged (`found.fd` open); when that fails the name is looked up as for any open.
bool MapForOpen(LPCWSTR name, bool readsWhatExists, DWORD flags, Found& found)
{
    using winsim::paths::Map;
    if (!readsWhatExists)
        return Map(name, found.mapped, found.error);
    if (!Map(name, found.mapped, found.error, winsim::paths::Last::AsWritten))
        return false;
    // The drive itself, a link on the way or a missing folder: the whole lookup.
    if (found.mapped.folders.empty() || found.mapped.missing != 0)
        return Map(name, found.mapped, found.error);
    return OpenAsWritten(flags, found) || winsim::paths::LookUpLast(found.mapped, found.error);
}

// Looks the path of an open up: ERROR_PATH_NOT_FOUND when the folder of its last name does
// not exist.
Found LookUp(LPCWSTR name, ACCESS_MASK access, const Request& request)
{
    bool readsWhatExists = !(access & kReadOnlyRefuses) &&
                           (request.disposition == OPEN_EXISTING || request.disposition == OPEN_ALWAYS) &&
                           !(request.flags & FILE_FLAG_DELETE_ON_CLOSE);
    Found found;
    if (!MapForOpen(name, readsWhatExists, request.flags, found))
        return found;
    found.existed = found.fd.Valid() || found.mapped.missing == 0;
    if (!found.fd.Valid() && (found.mapped.missing > 1 || !found.mapped.parentIsDirectory))
        found.error = ERROR_PATH_NOT_FOUND;
    return found;
}

// Creates the file an open names when it does not exist (or vanished meanwhile), with the
// security the caller gave or its folder passes on; one that another opener created
// meanwhile is opened as it exists.
DWORD CreateNew(const Request& request, ACCESS_MASK& access, Found& found)
{
    if (request.disposition == OPEN_EXISTING || request.disposition == TRUNCATE_EXISTING)
        return ERROR_FILE_NOT_FOUND;
    const std::filesystem::path& host = found.mapped.host;
    std::string sd;
    if (DWORD refused = winsim::files::SecurityForNew(host.parent_path(), false, request.security, sd))
        return refused;
    mode_t mode = (request.flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    found.fd = UniqueFd(::open(host.c_str(), OpenFlags(access) | O_CREAT | O_EXCL, mode));
    if (found.fd.Valid())
    {
        found.existed = false;
        DWORD error = sd.empty() ? ERROR_SUCCESS : winsim::files::WriteSecurity(host, sd, found.fd.Get());
        if (error != ERROR_SUCCESS)
            ::unlink(host.c_str());
        return error;
    }
    if (errno != EEXIST)
        return winsim::files::FromErrno(errno);
    found.existed = true;
    return OpenExisting(request, {}, access, found);
}

// Finishes an open of what exists or was created: the handle, or INVALID_HANDLE_VALUE with the
// error. What existed is checked against its descriptor (overwriting it needs the right to
// write its data whatever the handle is to do) and truncated when overwritten; a file created
// and then refused its share access is taken away again.
HANDLE Finish(const Request& request, ACCESS_MASK access, Found& found)
{
    if (found.existed)
    {
        ACCESS_MASK granted = 0;
        DWORD wanted = request.desired | (request.Truncates() ? FILE_WRITE_DATA : 0);
        if (DWORD error = winsim::files::CheckAccess(found.mapped, wanted, granted, found.fd.Get()))
            return FailWith(error, INVALID_HANDLE_VALUE);
        if (request.desired & MAXIMUM_ALLOWED)
            access &= granted;
    }
    if (DWORD error = winsim::files::RecordShareAccess(found.fd.Get(), access, request.share))
    {
        if (!found.existed)
            ::unlink(found.mapped.host.c_str());
        return FailWith(error, INVALID_HANDLE_VALUE);
    }
    if (found.existed && request.Truncates() && ::ftruncate(found.fd.Get(), 0) != 0)
        return FailWith(winsim::files::FromErrno(errno), INVALID_HANDLE_VALUE);

    FileObject::Options options;
    options.access = access;
    options.directory = found.directory;
    options.deleteOnClose = (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    auto file = std::make_shared<FileObject>(std::move(found.fd), std::move(found.mapped.host),
                                             std::move(found.mapped.windows), options);
    HANDLE handle = winsim::handles::Insert(std::move(file), access);
    bool reportExisting =
        found.existed && (request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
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
    auto file =
        std::make_shared<FileObject>(std::move(fd), std::filesystem::path(), std::move(name), options);
    HANDLE handle = winsim::handles::Insert(std::move(file), access);
    SetLastError(ERROR_SUCCESS);
    return handle;
}
} // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    const Request request{dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes,
                          lpSecurityAttributes};
    if (!lpFileName || !IsValid(request))
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    ACCESS_MASK access = MapGenericRights(dwDesiredAccess);
    if (auto device = winsim::paths::DeviceOf(lpFileName); device != winsim::paths::Device::None)
        return OpenDevice(device, access);

    Found found = LookUp(lpFileName, access, request);
    if (found.error != ERROR_SUCCESS)
        return FailWith(found.error, INVALID_HANDLE_VALUE);
    DWORD error = ERROR_SUCCESS;
    if (found.existed && !found.fd.Valid())
        error = OpenExisting(request, found.mapped.status, access, found);
    if (!found.existed || error == ERROR_FILE_NOT_FOUND)
        error = CreateNew(request, access, found);
    if (error != ERROR_SUCCESS)
        return FailWith(error, INVALID_HANDLE_VALUE);
    return Finish(request, access, found);
}

WINSIM_EXPORT("kernel32.dll", CreateFileW);
