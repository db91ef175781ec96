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

#include <cerrno>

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

std::u16string Decode(std::string_view bytes, Encoding& encoding)
{
    if (bytes.substr(0, 2) == std::string_view(kUtf16LeBom, 2))
    {
        encoding = Encoding::Utf16Le;
        std::u16string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    }
    if (bytes.substr(0, 3) == std::string_view(kUtf8Bom, 3))
    {
        encoding = Encoding::Utf8Bom;
        return text::FromUtf8(bytes.substr(3));
    }
    encoding = Encoding::Utf8;
    return text::FromUtf8(bytes);
}

std::string Encode(std::u16string_view content, Encoding encoding)
{
    if (encoding == Encoding::Utf16Le)
    {
        std::string out(kUtf16LeBom, 2);
        for (char16_t c : content)
        {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
    std::string out = encoding == Encoding::Utf8Bom ? std::string(kUtf8Bom, 3) : std::string();
    return out + text::ToUtf8(content);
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
    Encoding encoding;
    document = ProfileDocument(Decode(bytes, encoding));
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
    Encoding encoding;
    ProfileDocument document(Decode(bytes, encoding));
    if (!edit(document))
        return ERROR_SUCCESS;
    if (!WriteAll(fd.Get(), Encode(document.Text(), encoding)))
        return FromErrno(errno);
    return ERROR_SUCCESS;
}
} // namespace winsim::files
