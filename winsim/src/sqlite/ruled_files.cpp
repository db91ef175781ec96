#include "sqlite/ruled_files.h"

#include "core/guarded.h"
#include "core/paths.h"
#include "core/text.h"
#include "files/file_security.h"
#include "sqlite/file_rules.h"
#include "sqlite/temp_names.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace winsim::sqlite
{
namespace
{
struct Entry
{
    RuledFile record;
    bool indexDecided = false; // its shared-memory index was decided and mapped
};

// The open files' records, by their place. Never destroyed: a static destructor of a program
// may still close a database.
std::mutex g_filesLock;
std::unordered_map<const sqlite3_file*, Entry>& Files()
{
    static auto* files = new std::unordered_map<const sqlite3_file*, Entry>;
    return *files;
}

std::optional<Entry> EntryOf(const sqlite3_file* file)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    const auto it = Files().find(file);
    if (it == Files().end())
        return std::nullopt;
    return it->second;
}

// The machine's methods for the files that one table of SQLite's own serves; made once per
// table and kept for good.
struct Methods
{
    sqlite3_io_methods methods; // first: a file's methods are its Methods
    const sqlite3_io_methods* host;
};

const sqlite3_io_methods& Host(sqlite3_file* file)
{
    return *reinterpret_cast<const Methods*>(file->pMethods)->host;
}

// The map of a file's Windows path with `suffix` ("-shm"); false when it names nothing.
bool MapBeside(const std::u16string& windows, std::u16string_view suffix, paths::Mapped& mapped)
{
    DWORD error = 0;
    return paths::Map(windows + std::u16string(suffix), mapped, error);
}

int Close(sqlite3_file* file)
{
    const sqlite3_io_methods& host = Host(file);
    ForgetRuledFile(file);
    return host.xClose(file);
}

// The shared-memory index, mapped the first time as the caller may have it (ruled_files.h),
// and given the descriptor of a new file of its folder when this mapping made it.
int ShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out)
{
    const auto entry = EntryOf(file);
    if (!entry || entry->indexDecided)
        return Host(file).xShmMap(file, page, pageSize, extend, out);
    paths::Mapped index;
    std::string sd;
    const DWORD decided = Guarded("sqlite", "xShmMap", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
        if (!MapBeside(entry->record.windows, u"-shm", index))
            return ERROR_ACCESS_DENIED;
        if (DecideWrite(index, sd) == ERROR_SUCCESS)
            return ERROR_SUCCESS;
        sd.clear();
        return entry->record.readOnlyIndex ? DecideRead(index) : ERROR_ACCESS_DENIED;
    });
    if (decided != ERROR_SUCCESS)
    {
        *out = nullptr;
        return SQLITE_CANTOPEN;
    }
    const int rc = Host(file).xShmMap(file, page, pageSize, extend, out);
    if (rc != SQLITE_OK && rc != SQLITE_READONLY)
        return rc;
    if (!sd.empty() && !files::HasOwnSecurity(index.host) && files::WriteSecurity(index.host, sd) != ERROR_SUCCESS)
    {
        Host(file).xShmUnmap(file, 1);
        *out = nullptr;
        return SQLITE_CANTOPEN;
    }
    std::lock_guard<std::mutex> guard(g_filesLock);
    if (const auto it = Files().find(file); it != Files().end())
        it->second.indexDecided = true;
    return rc;
}

// The index is deleted with the log only where the caller may delete it.
int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    if (deleteFlag)
        if (const auto entry = EntryOf(file))
        {
            paths::Mapped index;
            const DWORD may = Guarded("sqlite", "xShmUnmap", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
                return MapBeside(entry->record.windows, u"-shm", index) ? DecideDelete(index) : ERROR_ACCESS_DENIED;
            });
            deleteFlag = may == ERROR_SUCCESS;
        }
    return Host(file).xShmUnmap(file, deleteFlag);
}

// A lock of "unix-dotfile" is a folder beside the database.
int DotLock(sqlite3_file* file, int level)
{
    const auto entry = EntryOf(file);
    if (entry)
    {
        const DWORD may = Guarded("sqlite", "xLock", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
            paths::Mapped db;
            return MapBeside(entry->record.windows, u"", db) ? DecideNewFolderBeside(db) : ERROR_ACCESS_DENIED;
        });
        if (may != ERROR_SUCCESS)
            return SQLITE_BUSY;
    }
    return Host(file).xLock(file, level);
}

// A temporary name is one of the caller's temporary folder, in the buffer SQLite's own
// method allocated for its name (an empty name where it does not fit).
int FileControl(sqlite3_file* file, int op, void* arg)
{
    const int rc = Host(file).xFileControl(file, op, arg);
    char* given = op == SQLITE_FCNTL_TEMPFILENAME && rc == SQLITE_OK ? *static_cast<char**>(arg) : nullptr;
    if (!given)
        return rc;
    const auto entry = EntryOf(file);
    std::string name;
    Guarded("sqlite", "xFileControl", ERROR_INTERNAL_ERROR, [&] {
        name = text::ToUtf8(TempName());
        return DWORD{ERROR_SUCCESS};
    });
    const bool fits = entry && !name.empty() && name.size() < static_cast<size_t>(entry->record.maxPathname);
    std::memcpy(given, fits ? name.c_str() : "", fits ? name.size() + 1 : 1);
    return rc;
}

const sqlite3_io_methods* MachineMethods(const sqlite3_io_methods* host, bool dotLocks)
{
    static std::mutex lock;
    static auto* made = new std::vector<Methods*>;
    std::lock_guard<std::mutex> guard(lock);
    for (const Methods* methods : *made)
        if (methods->host == host && (methods->methods.xLock == &DotLock) == dotLocks)
            return &methods->methods;
    auto* methods = new Methods{*host, host};
    methods->methods.xClose = &Close;
    methods->methods.xFileControl = &FileControl;
    if (dotLocks)
        methods->methods.xLock = &DotLock;
    if (host->iVersion >= 2 && host->xShmMap)
    {
        methods->methods.xShmMap = &ShmMap;
        methods->methods.xShmUnmap = &ShmUnmap;
    }
    made->push_back(methods);
    return &methods->methods;
}
} // namespace

const char* KeepRuledFile(sqlite3_file* file, RuledFile record, const char* name)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    Entry& entry = Files()[file] = Entry{std::move(record)};
    return entry.record.name.empty() ? name : entry.record.name.c_str() + 4;
}

void ForgetRuledFile(sqlite3_file* file)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    Files().erase(file);
}

void GiveMachineMethods(sqlite3_file* file, bool dotLocks)
{
    if (file->pMethods)
        file->pMethods = MachineMethods(file->pMethods, dotLocks);
}

std::string LaidOutName(const std::string& path, const char* parameters, bool readOnlyIndex)
{
    std::string name(4, '\0');
    name += path;
    name += '\0';
    if (parameters)
        for (const char* p = parameters + std::strlen(parameters) + 1; *p;)
        {
            const char* value = p + std::strlen(p) + 1;
            const char* next = value + std::strlen(value) + 1;
            if (std::strcmp(p, "readonly_shm") != 0)
                name.append(p, static_cast<size_t>(next - p));
            p = next;
        }
    if (readOnlyIndex)
        name.append("readonly_shm\0" "1\0", 15);
    name.append(4, '\0');
    return name;
}
} // namespace winsim::sqlite
