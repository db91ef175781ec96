#include "core/store_vfs.h"

#include "core/host_vfs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace winsim::sqlite
{
namespace
{
constexpr int kFrameHeader = 24;  // the header SQLite writes before each page of the log
constexpr int kJoinedPage = 4096; // the largest page written together with its header

// A log file: the default file system's file, in the bytes after this one, and the header of
// the frame being appended while it waits for its page.
struct LogFile
{
    sqlite3_file base; // its methods: kLogMethods
    sqlite3_file* inner;
    sqlite3_int64 end = -1;    // where the last write to the file ended
    sqlite3_int64 heldAt = -1; // the held header's offset, or -1
    unsigned char held[kFrameHeader];
};

sqlite3_vfs* Inner(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// The default file system's methods as SQLite has them, without the rules the machine puts on
// its programs' files (core/host_vfs.h): machine.db is the layer's own.
const sqlite3_vfs* Host(sqlite3_vfs* vfs)
{
    return HostMethodsOf(Inner(vfs));
}

LogFile& Of(sqlite3_file* file)
{
    return *reinterpret_cast<LogFile*>(file);
}

const sqlite3_io_methods& InnerMethods(sqlite3_file* file)
{
    return *Of(file).inner->pMethods;
}

// Writes the held header, if any: before anything else reads, sizes, syncs, locks or closes
// the file, it is on it.
int Release(LogFile& log)
{
    if (log.heldAt < 0)
        return SQLITE_OK;
    const sqlite3_int64 at = log.heldAt;
    log.heldAt = -1;
    return log.inner->pMethods->xWrite(log.inner, log.held, kFrameHeader, at);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    LogFile& log = Of(file);
    sqlite3_file* inner = log.inner;
    int rc = SQLITE_OK;
    if (log.heldAt >= 0 && offset == log.heldAt + kFrameHeader && amount <= kJoinedPage)
    {
        // The page of the held header: both in one write.
        unsigned char joined[kFrameHeader + kJoinedPage];
        std::memcpy(joined, log.held, kFrameHeader);
        std::memcpy(joined + kFrameHeader, data, static_cast<size_t>(amount));
        const sqlite3_int64 at = log.heldAt;
        log.heldAt = -1;
        rc = inner->pMethods->xWrite(inner, joined, kFrameHeader + amount, at);
    }
    else if ((rc = Release(log)) != SQLITE_OK)
    {
        log.end = -1;
        return rc;
    }
    else if (amount == kFrameHeader && offset == log.end)
    {
        // A frame's header where the log's last write ended: a frame appended, whose page
        // comes next. (A header rewritten in place, at an earlier frame, is written at once.)
        std::memcpy(log.held, data, kFrameHeader);
        log.heldAt = offset;
        log.end = offset + kFrameHeader;
        return SQLITE_OK;
    }
    else
    {
        rc = inner->pMethods->xWrite(inner, data, amount, offset);
    }
    log.end = rc == SQLITE_OK ? offset + amount : -1;
    return rc;
}

// The other methods hand the call on, once the held header is written where the call may
// depend on it: a read, a size, a sync, a lock, a close. The queries of the device's
// properties and the barrier of shared memory leave it held (nothing SQLite writes to the
// log comes between a header and its page).
template <auto Method> struct HandedOn;
template <typename... Args, int (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
struct HandedOn<Method>
{
    static int Call(sqlite3_file* file, Args... args)
    {
        if (int rc = Release(Of(file)))
            return rc;
        return (InnerMethods(file).*Method)(Of(file).inner, args...);
    }
};

int Close(sqlite3_file* file)
{
    const int released = Release(Of(file));
    const int rc = InnerMethods(file).xClose(Of(file).inner);
    file->pMethods = nullptr;
    return released != SQLITE_OK ? released : rc;
}

int SectorSize(sqlite3_file* file)
{
    return InnerMethods(file).xSectorSize(Of(file).inner);
}

int DeviceCharacteristics(sqlite3_file* file)
{
    return InnerMethods(file).xDeviceCharacteristics(Of(file).inner);
}

void ShmBarrier(sqlite3_file* file)
{
    InnerMethods(file).xShmBarrier(Of(file).inner);
}

// By the version of the default file system's methods (1 to 3): a method that version lacks
// is never called.
constexpr sqlite3_io_methods Methods(int version)
{
    using M = sqlite3_io_methods;
    return {version,
            &Close,
            &HandedOn<&M::xRead>::Call,
            &Write,
            &HandedOn<&M::xTruncate>::Call,
            &HandedOn<&M::xSync>::Call,
            &HandedOn<&M::xFileSize>::Call,
            &HandedOn<&M::xLock>::Call,
            &HandedOn<&M::xUnlock>::Call,
            &HandedOn<&M::xCheckReservedLock>::Call,
            &HandedOn<&M::xFileControl>::Call,
            &SectorSize,
            &DeviceCharacteristics,
            version >= 2 ? &HandedOn<&M::xShmMap>::Call : nullptr,
            version >= 2 ? &HandedOn<&M::xShmLock>::Call : nullptr,
            version >= 2 ? &ShmBarrier : nullptr,
            version >= 2 ? &HandedOn<&M::xShmUnmap>::Call : nullptr,
            version >= 3 ? &HandedOn<&M::xFetch>::Call : nullptr,
            version >= 3 ? &HandedOn<&M::xUnfetch>::Call : nullptr};
}
constexpr sqlite3_io_methods kLogMethods[] = {Methods(1), Methods(2), Methods(3)};

// Only the log is wrapped; every other file is the default file system's own.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* inner = Inner(vfs);
    if (!(flags & SQLITE_OPEN_WAL))
        return Host(vfs)->xOpen(inner, name, file, flags, outFlags);
    auto* log = new (file) LogFile{}; // no methods until the default file system's open has its own
    log->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<unsigned char*>(file) + sizeof(LogFile));
    const int rc = Host(vfs)->xOpen(inner, name, log->inner, flags, outFlags);
    const sqlite3_io_methods* methods = log->inner->pMethods;
    if (!methods)
        return rc;
    log->base.pMethods = &kLogMethods[std::clamp(methods->iVersion, 1, 3) - 1];
    return rc;
}

sqlite3_vfs* Register(const Library& lib)
{
    sqlite3_vfs* inner = lib.vfs_find(nullptr);
    if (!inner)
        return nullptr;
    static sqlite3_vfs vfs = *inner; // never unregistered
    vfs.zName = kStoreVfsName;
    vfs.pAppData = inner;
    vfs.pNext = nullptr;
    vfs.szOsFile = static_cast<int>(sizeof(LogFile)) + inner->szOsFile;
    vfs.xOpen = &Open;
    // The rest is handed on to the default file system's own methods.
    vfs.xDelete = [](sqlite3_vfs* v, const char* n, int sync)
    { return Host(v)->xDelete(Inner(v), n, sync); };
    vfs.xAccess = [](sqlite3_vfs* v, const char* n, int flags, int* out)
    { return Host(v)->xAccess(Inner(v), n, flags, out); };
    vfs.xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out)
    { return Host(v)->xFullPathname(Inner(v), n, size, out); };
    if (inner->xDlOpen)
    {
        vfs.xDlOpen = [](sqlite3_vfs* v, const char* n) { return Host(v)->xDlOpen(Inner(v), n); };
        vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) { Host(v)->xDlError(Inner(v), size, out); };
        vfs.xDlSym = [](sqlite3_vfs* v, void* dl, const char* symbol)
        { return Host(v)->xDlSym(Inner(v), dl, symbol); };
        vfs.xDlClose = [](sqlite3_vfs* v, void* dl) { Host(v)->xDlClose(Inner(v), dl); };
    }
    vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out)
    { return Host(v)->xRandomness(Inner(v), size, out); };
    vfs.xSleep = [](sqlite3_vfs* v, int us) { return Host(v)->xSleep(Inner(v), us); };
    vfs.xCurrentTime = [](sqlite3_vfs* v, double* out) { return Host(v)->xCurrentTime(Inner(v), out); };
    vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out)
    { return Host(v)->xGetLastError(Inner(v), size, out); };
    if (inner->iVersion >= 2 && inner->xCurrentTimeInt64)
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out)
        { return Host(v)->xCurrentTimeInt64(Inner(v), out); };
    if (inner->iVersion >= 3)
    {
        vfs.xSetSystemCall = [](sqlite3_vfs* v, const char* n, sqlite3_syscall_ptr call)
        { return Host(v)->xSetSystemCall(Inner(v), n, call); };
        vfs.xGetSystemCall = [](sqlite3_vfs* v, const char* n)
        { return Host(v)->xGetSystemCall(Inner(v), n); };
        vfs.xNextSystemCall = [](sqlite3_vfs* v, const char* n)
        { return Host(v)->xNextSystemCall(Inner(v), n); };
    }
    return lib.vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}
} // namespace

const char* StoreVfs(const Library& lib)
{
    static sqlite3_vfs* const vfs = Register(lib);
    return vfs ? kStoreVfsName : nullptr;
}
} // namespace winsim::sqlite
