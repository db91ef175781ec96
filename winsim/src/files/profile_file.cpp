#include "files/profile_file.h"

#include "core/paths.h"
#include "core/text.h"
#include "core/unique_fd.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "files/host_error.h"
#include "files/share_modes.h"

#include <winerror.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <vector>

namespace winsim::files
{
namespace
{
enum class Encoding
{
    Utf8,
    Utf8Bom,
    Utf16Le,
};

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

// The encoding a file's byte-order mark names, and the mark's length.
Encoding EncodingOf(std::string_view bytes, size_t& mark)
{
    if (bytes.substr(0, 2) == std::string_view(kUtf16LeBom, 2))
        return mark = 2, Encoding::Utf16Le;
    if (bytes.substr(0, 3) == std::string_view(kUtf8Bom, 3))
        return mark = 3, Encoding::Utf8Bom;
    return mark = 0, Encoding::Utf8;
}

// The text of a line's bytes; bytes that do not decode read as U+FFFD, as the code page
// conversion gives them.
std::u16string Decode(std::string_view bytes, Encoding encoding)
{
    if (encoding != Encoding::Utf16Le)
        return text::FromUtf8(bytes);
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

std::string Encode(std::u16string_view content, Encoding encoding)
{
    if (encoding != Encoding::Utf16Le)
        return text::ToUtf8(content);
    std::string out;
    for (char16_t c : content)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// The file's lines after its byte-order mark, each with its bytes, ended by CR LF, CR or LF.
std::vector<ProfileDocument::StoredLine> SplitLines(std::string_view bytes, Encoding encoding)
{
    const size_t width = encoding == Encoding::Utf16Le ? 2 : 1;
    auto unitAt = [&](size_t i) {
        return i + width > bytes.size() ? u'\0'
                                         : static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                                 (width == 2 ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0));
    };
    std::vector<ProfileDocument::StoredLine> lines;
    size_t pos = 0;
    while (pos < bytes.size())
    {
        size_t end = pos;
        while (end < bytes.size() && unitAt(end) != u'\r' && unitAt(end) != u'\n')
            end += width;
        end = std::min(end, bytes.size());
        size_t next = end;
        if (unitAt(next) == u'\r')
            next += width;
        if (unitAt(next) == u'\n')
            next += width;
        lines.push_back({Decode(bytes.substr(pos, end - pos), encoding), std::string(bytes.substr(pos, next - pos)),
                         next > end});
        pos = next;
    }
    return lines;
}

bool ReadAll(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[8192];
    off_t offset = 0;
    for (;;)
    {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

// Replaces the file's bytes `old` with `bytes`. The room a longer file needs is taken before
// any byte changes, so a full disk leaves the file as it was; a write that fails later puts
// the old bytes back.
DWORD Rewrite(int fd, const std::string& old, const std::string& bytes)
{
    if (bytes.size() > old.size())
    {
        int rc = ::posix_fallocate(fd, static_cast<off_t>(old.size()), static_cast<off_t>(bytes.size() - old.size()));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
        {
            std::ignore = ::ftruncate(fd, static_cast<off_t>(old.size())); // in case it grew a little
            return FromErrno(rc);
        }
    }
    if (WriteAll(fd, bytes))
        return ERROR_SUCCESS;
    int failure = errno;
    (void)WriteAll(fd, old);
    return FromErrno(failure);
}

// Holds a host lock on the whole file while it lives.
class FileLock
{
public:
    FileLock(int fd, bool exclusive) : m_fd(fd)
    {
        while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR)
        {
        }
    }
    ~FileLock() { ::flock(m_fd, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

// Opens the profile file for reading, or for writing (creating it when asked). `exists`
// tells whether the file was there; a missing file without `create` is no error.
DWORD OpenProfile(const std::u16string& path, bool write, bool create, UniqueFd& fd, bool& exists)
{
    paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!paths::Map(path, mapped, error))
        return error;
    exists = mapped.missing == 0;
    if (!exists && !create)
        return mapped.missing == 1 && mapped.parentIsDirectory ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (!exists && (mapped.missing > 1 || !mapped.parentIsDirectory))
        return ERROR_PATH_NOT_FOUND;
    std::string sd;
    if (!exists && (error = SecurityForNew(mapped.host.parent_path(), false, nullptr, sd)) != ERROR_SUCCESS)
        return error;
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | (exists ? 0 : O_CREAT | O_EXCL);
    fd = UniqueFd(::open(mapped.host.c_str(), flags, 0666));
    if (!fd.Valid() && !exists && errno == EEXIST) // created by someone else meanwhile
    {
        exists = true;
        fd = UniqueFd(::open(mapped.host.c_str(), flags & ~(O_CREAT | O_EXCL)));
    }
    struct stat st;
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
        return FromErrno(errno);
    if (!S_ISREG(st.st_mode) || (write && IsReadOnly(st)))
        return ERROR_ACCESS_DENIED;
    ACCESS_MASK access = write ? (FILE_GENERIC_READ | FILE_GENERIC_WRITE) : FILE_GENERIC_READ;
    if (!exists && !sd.empty() && (error = WriteSecurity(mapped.host, sd, fd.Get())) != ERROR_SUCCESS)
        return error;
    if (exists && (error = CheckAccess(mapped.host, access, fd.Get())) != ERROR_SUCCESS)
        return error;
    return RecordShareAccess(fd.Get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE);
}
} // namespace

std::u16string ProfilePath(const char16_t* fileName)
{
    std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"win.ini");
    if (name.find_first_of(u"\\/:") == std::u16string::npos)
        return u"C:\\Windows\\" + name;
    return name;
}

DWORD ReadProfile(const std::u16string& path, ProfileDocument& document)
{
    document = ProfileDocument();
    UniqueFd fd;
    bool exists = false;
    DWORD error = OpenProfile(path, false, false, fd, exists);
    if (error != ERROR_SUCCESS)
        return error;
    FileLock lock(fd.Get(), false);
    std::string bytes;
    if (!ReadAll(fd.Get(), bytes))
        return FromErrno(errno);
    size_t mark = 0;
    Encoding encoding = EncodingOf(bytes, mark);
    document = ProfileDocument(SplitLines(std::string_view(bytes).substr(mark), encoding));
    return ERROR_SUCCESS;
}

DWORD UpdateProfile(const std::u16string& path, bool create, const std::function<bool(ProfileDocument&)>& edit)
{
    UniqueFd fd;
    bool exists = false;
    DWORD error = OpenProfile(path, true, create, fd, exists);
    if (error == ERROR_FILE_NOT_FOUND && !create)
    {
        ProfileDocument empty;
        edit(empty);
        return ERROR_SUCCESS;
    }
    if (error != ERROR_SUCCESS)
        return error;
    FileLock lock(fd.Get(), true);
    std::string bytes;
    if (!ReadAll(fd.Get(), bytes))
        return FromErrno(errno);
    size_t mark = 0;
    Encoding encoding = EncodingOf(bytes, mark);
    ProfileDocument document(SplitLines(std::string_view(bytes).substr(mark), encoding));
    if (!edit(document))
        return ERROR_SUCCESS;
    return Rewrite(fd.Get(), bytes,
                   bytes.substr(0, mark) + document.Bytes([&](std::u16string_view t) { return Encode(t, encoding); }));
}
} // namespace winsim::files
