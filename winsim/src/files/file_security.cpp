#include "files/file_security.h"

#include "core/paths.h"
#include "files/host_error.h"
#include "files/kept_security.h"
#include "security/access.h"
#include "security/acl.h"
#include "security/stored_parts.h"

#include <winerror.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace winsim::files
{
namespace
{
namespace fs = std::filesystem;

constexpr char kAttribute[] = "user.winsim.security";

bool IsFolder(const fs::path& host, int fd)
{
    struct stat st;
    int rc = fd >= 0 ? ::fstat(fd, &st) : ::stat(host.c_str(), &st);
    return rc == 0 && S_ISDIR(st.st_mode);
}

// What a read of a file's own descriptor found.
enum class Own
{
    Present,
    Absent,
    Unread, // the host refused the read
};

Own ReadOwnDescriptor(const fs::path& host, int fd, std::string& sd)
{
    char buffer[1024];
    ssize_t n = fd >= 0 ? ::fgetxattr(fd, kAttribute, buffer, sizeof buffer)
                        : ::getxattr(host.c_str(), kAttribute, buffer, sizeof buffer);
    if (n >= 0)
    {
        sd.assign(buffer, static_cast<size_t>(n));
        return n > 0 ? Own::Present : Own::Absent;
    }
    if (errno == ENODATA)
        return Own::Absent;
    if (errno != ERANGE)
        return Own::Unread;
    // A descriptor larger than the buffer: ask its size, then read it.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ssize_t size = fd >= 0 ? ::fgetxattr(fd, kAttribute, nullptr, 0) : ::getxattr(host.c_str(), kAttribute, nullptr, 0);
        if (size <= 0)
            return Own::Unread;
        sd.assign(static_cast<size_t>(size), '\0');
        n = fd >= 0 ? ::fgetxattr(fd, kAttribute, sd.data(), sd.size())
                    : ::getxattr(host.c_str(), kAttribute, sd.data(), sd.size());
        if (n >= 0)
        {
            sd.resize(static_cast<size_t>(n));
            return n > 0 ? Own::Present : Own::Absent;
        }
        if (errno != ERANGE)
            return Own::Unread;
    }
    return Own::Unread;
}

// The file's own descriptor; false when it has none.
bool ReadOwn(const fs::path& host, int fd, std::string& sd)
{
    return ReadOwnDescriptor(host, fd, sd) == Own::Present;
}

// The own descriptor of a folder a lookup went through, or of a file just opened (`fd`), kept
// from an earlier read while it is as it was then.
bool ReadKeptOwn(const paths::EntryState& state, std::string_view host, int fd, std::string& sd)
{
    if (FindKeptSecurity(state, sd))
        return !sd.empty();
    Own own = ReadOwnDescriptor(fs::path(host), fd, sd);
    if (own == Own::Unread)
        return false;
    if (own == Own::Absent)
        sd.clear();
    KeepSecurity(state, sd);
    return own == Own::Present;
}

// The descriptor `sd` of a folder passed down through `levels` levels below it, the last of
// them a folder when `lastIsFolder()` says so.
template <class IsFolderTest> std::string InheritDown(std::string sd, size_t levels, IsFolderTest lastIsFolder)
{
    for (size_t level = 1; level <= levels && !sd.empty(); ++level)
        sd = access::InheritedSecurity(sd.data(), level < levels || lastIsFolder(), FileGenericMapping());
    return sd;
}

// The entries of `dacl` set on an object itself, followed by those `parentSd` passes on to it.
std::vector<BYTE> ExplicitThenInherited(const std::vector<BYTE>& dacl, const std::string& parentSd, bool container)
{
    std::vector<security::Ace> aces;
    for (const auto& ace : security::DecodeAcl(dacl.data()))
        if (!(ace.flags & INHERITED_ACE))
            aces.push_back(ace);
    std::string inherited = parentSd.empty() ? std::string()
                                             : access::InheritedSecurity(parentSd.data(), container, FileGenericMapping());
    security::Descriptor passed;
    if (!inherited.empty() && security::ReadDescriptor(inherited.data(), passed) && passed.dacl)
        for (const auto& ace : security::DecodeAcl(passed.dacl->data()))
            aces.push_back(ace);
    return security::EncodeAcl(aces);
}

// Brings the inherited entries of what a folder holds, down its whole tree, in line with the
// folder's descriptor. Entries with a protected DACL keep theirs, and so stop the walk.
void Propagate(const fs::path& folder, const std::string& folderSd)
{
    std::vector<std::pair<fs::path, std::string>> pending{{folder, folderSd}};
    while (!pending.empty())
    {
        auto [dir, dirSd] = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        {
            if (it->is_symlink(ec))
                continue;
            bool container = it->is_directory(ec);
            std::string own;
            security::Descriptor d;
            if (ReadOwn(it->path(), -1, own) && security::ReadDescriptor(own.data(), d))
            {
                if (d.control & SE_DACL_PROTECTED)
                    continue;
                if (d.daclPresent && d.dacl)
                {
                    d.dacl = ExplicitThenInherited(*d.dacl, dirSd, container);
                    own = security::StoredBlob(d);
                    WriteSecurity(it->path(), own);
                }
            }
            else
            {
                own = access::InheritedSecurity(dirSd.data(), container, FileGenericMapping());
            }
            if (container && !own.empty())
                pending.emplace_back(it->path(), std::move(own));
        }
    }
}

// The verdict on `desired` for the file or folder at `host` whose descriptor is `sd`.
DWORD Check(const fs::path& host, const std::string& sd, ACCESS_MASK desired, ACCESS_MASK& granted)
{
    const GENERIC_MAPPING& mapping = FileGenericMapping();
    DWORD rc = access::Check(sd, desired, mapping, granted);
    if (rc != ERROR_ACCESS_DENIED || (desired & MAXIMUM_ALLOWED) || paths::IsDriveFolder(host))
        return rc;
    // What the file itself refuses, its folder may still grant: reading attributes to whoever
    // may list the folder, deleting to whoever may delete the folder's entries.
    ACCESS_MASK wanted = access::MapGeneric(desired, mapping);
    ACCESS_MASK own = 0;
    if (access::Check(sd, MAXIMUM_ALLOWED, mapping, own) != ERROR_SUCCESS)
        own = 0;
    ACCESS_MASK missing = wanted & ~own;
    if (missing & ~(FILE_READ_ATTRIBUTES | DELETE))
        return ERROR_ACCESS_DENIED;
    ACCESS_MASK fromFolder = ((missing & FILE_READ_ATTRIBUTES) ? FILE_LIST_DIRECTORY : 0) |
                             ((missing & DELETE) ? FILE_DELETE_CHILD : 0);
    ACCESS_MASK folderGranted = 0;
    if (access::Check(ReadSecurity(host.parent_path()), fromFolder, mapping, folderGranted) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    granted = wanted;
    return ERROR_SUCCESS;
}
} // namespace

const GENERIC_MAPPING& FileGenericMapping()
{
    static const GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                            FILE_ALL_ACCESS};
    return mapping;
}

std::string ReadSecurity(const fs::path& host, int fd)
{
    std::string sd;
    if (ReadOwn(host, fd, sd))
        return sd;
    // Up to the nearest folder that has one, then down again through what each level passes on.
    size_t levels = 0;
    fs::path folder = host;
    for (;;)
    {
        if (paths::IsDriveFolder(folder) || !folder.has_relative_path())
            return {};
        folder = folder.parent_path();
        ++levels;
        if (ReadOwn(folder, -1, sd))
            break;
    }
    return InheritDown(std::move(sd), levels, [&] { return IsFolder(host, fd); });
}

std::string ReadSecurity(const paths::Mapped& mapped, int fd)
{
    const auto& folders = mapped.folders;
    if (folders.empty())
        return ReadSecurity(mapped.host, fd);
    std::string sd;
    const std::string_view host = mapped.host.native();
    if (mapped.self && fd >= 0 ? ReadKeptOwn(*mapped.self, host, fd, sd) : ReadOwn(mapped.host, fd, sd))
        return sd;
    for (size_t i = folders.size(); i-- > 0;)
        if (ReadKeptOwn(folders[i], host.substr(0, folders[i].length), -1, sd))
            return InheritDown(std::move(sd), folders.size() - i, [&] {
                // The type the lookup or the open found, when either did.
                const auto type = mapped.status.type();
                return type == fs::file_type::none ? IsFolder(mapped.host, fd) : type == fs::file_type::directory;
            });
    return {};
}

bool HasOwnSecurity(const fs::path& host)
{
    std::string sd;
    return ReadOwn(host, -1, sd);
}

DWORD WriteSecurity(const fs::path& host, const std::string& sd, int fd)
{
    int rc = fd >= 0 ? ::fsetxattr(fd, kAttribute, sd.data(), sd.size(), 0)
                     : ::setxattr(host.c_str(), kAttribute, sd.data(), sd.size(), 0);
    return rc == 0 ? ERROR_SUCCESS : FromErrno(errno);
}

DWORD CheckAccess(const fs::path& host, ACCESS_MASK desired, ACCESS_MASK& granted, int fd)
{
    return Check(host, ReadSecurity(host, fd), desired, granted);
}

DWORD CheckAccess(const paths::Mapped& mapped, ACCESS_MASK desired, ACCESS_MASK& granted, int fd)
{
    return Check(mapped.host, ReadSecurity(mapped, fd), desired, granted);
}

DWORD CheckAccess(const fs::path& host, ACCESS_MASK desired, int fd)
{
    ACCESS_MASK granted = 0;
    return CheckAccess(host, desired, granted, fd);
}

DWORD CheckExecute(const fs::path& host)
{
    return CheckAccess(host, FILE_EXECUTE | FILE_READ_DATA);
}

DWORD SecurityForNew(const fs::path& folder, bool directory, const SECURITY_ATTRIBUTES* attributes, std::string& sd)
{
    sd.clear();
    const void* requested = attributes ? attributes->lpSecurityDescriptor : nullptr;
    std::string parent = ReadSecurity(folder);
    if (parent.empty() && !requested)
        return ERROR_SUCCESS;
    ACCESS_MASK granted = 0;
    if (access::Check(parent, directory ? FILE_ADD_SUBDIRECTORY : FILE_ADD_FILE, FileGenericMapping(), granted) !=
        ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    DWORD error = ERROR_SUCCESS;
    if (!access::NewObjectSecurity(requested, parent.empty() ? nullptr : parent.data(), directory,
                                   FileGenericMapping(), sd, error))
        return error;
    return ERROR_SUCCESS;
}
DWORD ReplaceSecurity(const fs::path& host, SECURITY_INFORMATION what, const security::Descriptor& incoming)
{
    security::Descriptor current;
    std::string sd = ReadSecurity(host);
    if (!sd.empty() && !security::ReadDescriptor(sd.data(), current))
        return ERROR_INVALID_SECURITY_DESCR;
    bool wasProtected = (current.control & SE_DACL_PROTECTED) != 0;
    security::Descriptor merged = security::MergeParts(current, incoming, what);
    bool container = IsFolder(host, -1);
    if (what & DACL_SECURITY_INFORMATION)
    {
        bool protect = (what & PROTECTED_DACL_SECURITY_INFORMATION) ||
                       (wasProtected && !(what & UNPROTECTED_DACL_SECURITY_INFORMATION));
        // Kept as inheritance-aware, as the named-security functions of Windows keep it.
        merged.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(
            (protect ? (merged.control | SE_DACL_PROTECTED) : (merged.control & ~SE_DACL_PROTECTED)) |
            SE_DACL_AUTO_INHERITED);
        if (!protect && merged.dacl && !paths::IsDriveFolder(host))
            merged.dacl = ExplicitThenInherited(*merged.dacl, ReadSecurity(host.parent_path()), container);
    }
    std::string updated = security::StoredBlob(merged);
    if (DWORD error = WriteSecurity(host, updated))
        return error;
    if (container && (what & DACL_SECURITY_INFORMATION))
        Propagate(host, updated);
    return ERROR_SUCCESS;
}
} // namespace winsim::files
