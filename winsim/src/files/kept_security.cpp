#include "files/kept_security.h"

#include "core/machine.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace winsim::files
{
namespace
{
// The file systems whose change times the host makes fine-grained once a stat has seen them
// (from Linux 6.13 on): each change after a stat then gets a change time later than the one
// the stat gave.
constexpr long kExt4 = 0xEF53;
constexpr long kTmpfs = 0x01021994;

bool FineGrainedAfterStat()
{
    struct utsname host;
    int major = 0;
    int minor = 0;
    if (::uname(&host) != 0 || std::sscanf(host.release, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 6 || (major == 6 && minor >= 13);
}

// The device of the machine's folder when its file system qualifies, else no device.
struct Qualified
{
    bool any = false;
    dev_t device = 0;
};

Qualified QualifiedDevice()
{
    struct statfs fs;
    struct stat st;
    const auto& prefix = machine::Prefix();
    if (!FineGrainedAfterStat() || ::statfs(prefix.c_str(), &fs) != 0 || ::stat(prefix.c_str(), &st) != 0)
        return {};
    if (fs.f_type != kExt4 && fs.f_type != kTmpfs)
        return {};
    return {true, st.st_dev};
}

bool Qualifies(dev_t device)
{
    static const Qualified qualified = QualifiedDevice();
    return qualified.any && qualified.device == device;
}

struct Identity
{
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash
{
    size_t operator()(const Identity& id) const { return std::hash<ino_t>()(id.inode) ^ (id.device << 1); }
};

struct Entry
{
    struct timespec changed;
    std::string own;
};

// Enough for the folders and files a process works with; a full table starts again empty.
constexpr size_t kMaxKept = 256;

struct Table
{
    std::mutex lock;
    std::unordered_map<Identity, Entry, IdentityHash> kept;
};

// Never destroyed: files are still opened while a program's static destructors run.
Table& Folders()
{
    static Table& table = *new Table;
    return table;
}
} // namespace

bool FindKeptSecurity(const paths::EntryState& state, std::string& own)
{
    if (!Qualifies(state.device))
        return false;
    Table& table = Folders();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.kept.find({state.device, state.inode});
    if (it == table.kept.end() || it->second.changed.tv_sec != state.changed.tv_sec ||
        it->second.changed.tv_nsec != state.changed.tv_nsec)
        return false;
    own = it->second.own;
    return true;
}

void KeepSecurity(const paths::EntryState& state, const std::string& own)
{
    if (!Qualifies(state.device))
        return;
    Table& table = Folders();
    std::lock_guard<std::mutex> hold(table.lock);
    if (table.kept.size() >= kMaxKept)
        table.kept.clear();
    table.kept[{state.device, state.inode}] = Entry{state.changed, own};
}
} // namespace winsim::files
