#include "files/lock_record.h"

#include "core/host_error.h"
#include "core/machine.h"
#include "files/ofd_locks.h"

#include <winerror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace winsim::files
{
namespace
{
// The side file of the file with host identity `st`, in the machine folder.
std::filesystem::path RecordPath(const struct stat& st)
{
    char name[48];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return machine::Prefix() / "locks" / name;
}

UniqueFd OpenRecord(int file)
{
    struct stat st;
    if (::fstat(file, &st) != 0)
        return UniqueFd();
    const std::filesystem::path path = RecordPath(st);
    constexpr int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags, 0600));
    if (!fd && errno == ENOENT)
    {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        fd = UniqueFd(::open(path.c_str(), flags, 0600));
    }
    return fd;
}

constexpr off_t kMaxRecordBytes = off_t(1) << 24;

off_t OwnerByte(uint64_t owner)
{
    return ofd::kLockOwnerBase + static_cast<off_t>(owner);
}

// An owner not likely to be held: this process's id and a count of its claims. Never 0, and
// below ofd::kLockOwnerSpan (process ids stay below 2^22).
uint64_t NextOwner()
{
    static std::atomic<uint32_t> claims{0};
    return (static_cast<uint64_t>(::getpid()) << 24) | (claims.fetch_add(1) & 0xFFFFFF);
}
} // namespace

LockRecord::LockRecord(int file, bool exclusive) : m_file(file), m_record(OpenRecord(file))
{
    if (!m_record || !ofd::LockWaiting(m_record.Get(), exclusive, 0, 1))
    {
        m_error = FromErrno(errno);
        return;
    }
    struct stat st;
    if (::fstat(m_record.Get(), &st) != 0)
    {
        m_error = FromErrno(errno);
        return;
    }
    // Places are reused, so a record holds about as many entries as locks are held at once.
    if (st.st_size > kMaxRecordBytes)
    {
        m_error = ERROR_INVALID_DATA;
        return;
    }
    m_entries.resize(static_cast<size_t>(st.st_size) / sizeof(Entry));
    const size_t bytes = m_entries.size() * sizeof(Entry);
    const ssize_t read = bytes ? ::pread(m_record.Get(), m_entries.data(), bytes, 0) : 0;
    if (read != static_cast<ssize_t>(bytes))
    {
        m_error = read < 0 ? FromErrno(errno) : ERROR_INVALID_DATA;
        m_entries.clear();
    }
}

bool LockRecord::Alive(uint64_t owner, uint64_t self) const
{
    return owner != 0 && (owner == self || ofd::HeldByOther(m_file, OwnerByte(owner), 1));
}

bool LockRecord::HeldByOther(uint64_t self, const LockRange& wanted) const
{
    for (const Entry& e : m_entries)
        if (e.owner != self && Conflicts({e.offset, e.length}, wanted) && Alive(e.owner, self))
            return true;
    return false;
}

DWORD LockRecord::ClaimOwner(uint64_t& owner)
{
    uint64_t claimed = NextOwner();
    while (ofd::HeldByOther(m_file, OwnerByte(claimed), 1))
        claimed = NextOwner();
    if (!ofd::Lock(m_file, false, OwnerByte(claimed), 1))
        return FromErrno(errno);
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].owner == claimed)
            if (DWORD error = Store(i, {}); error != ERROR_SUCCESS)
            {
                ReleaseOwner(m_file, claimed);
                return error;
            }
    owner = claimed;
    return ERROR_SUCCESS;
}

DWORD LockRecord::Add(uint64_t owner, const LockRange& range)
{
    size_t place = 0;
    while (place < m_entries.size() && Alive(m_entries[place].owner, owner))
        ++place;
    return Store(place, {range.offset, range.length, owner});
}

DWORD LockRecord::Remove(uint64_t owner, const LockRange& range)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const Entry& e = m_entries[i];
        if (e.owner == owner && e.offset == range.offset && e.length == range.length)
            return Store(i, {});
    }
    return ERROR_SUCCESS;
}

DWORD LockRecord::Store(size_t index, const Entry& entry)
{
    // One entry is one write of its own place: a holder that dies midway leaves at most that
    // place spoilt, with its own owner or a dead one's, and so dead either way.
    const off_t at = static_cast<off_t>(index * sizeof(Entry));
    const ssize_t written = ::pwrite(m_record.Get(), &entry, sizeof entry, at);
    if (written != static_cast<ssize_t>(sizeof entry))
        return written < 0 ? FromErrno(errno) : ERROR_DISK_FULL;
    if (index == m_entries.size())
        m_entries.push_back(entry);
    else
        m_entries[index] = entry;
    return ERROR_SUCCESS;
}

void LockRecord::ReleaseOwner(int file, uint64_t owner)
{
    ofd::Unlock(file, OwnerByte(owner), 1);
}

bool LockRecord::OthersRecorded(int file)
{
    return ofd::HeldByOther(file, ofd::kLockOwnerBase, ofd::kLockOwnerSpan);
}
} // namespace winsim::files
