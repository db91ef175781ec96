#include "core/machine.h"

#include "core/kill_point.h"
#include "core/space_reserve.h"
#include "core/sqlite_library.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "core/store_vfs.h"

#include <winerror.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace winsim::machine
{
namespace
{
constinit StartList<const char*, 16> g_schemas{"machine schemas"};
constinit StartList<void (*)(), 8> g_migrations{"machine migrations"};

[[noreturn]] void Throw(int rc, sqlite3* db, std::string message)
{
    throw DbError{rc, std::move(message), db ? sqlite::Api().system_errno(db) : 0};
}

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        Throw(rc, db, db ? sqlite::Api().errmsg(db) : sqlite::Api().errstr(rc));
}

// A prepared statement the connection keeps for its SQL text.
struct Kept
{
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
};

// A commit about to be made: a write of the kill switch's count (core/kill_point.h).
int BeforeCommit(void*)
{
    kill_point::Before(kill_point::Kind::Store);
    return 0;
}

constexpr size_t kMaxKept = 128; // texts beyond these are prepared for each use
constexpr int kBusyTimeoutMs = 30000;
// What the log keeps of its file once a checkpoint has emptied it: about what it holds at an
// automatic checkpoint (1000 pages with their frame headers), so that the writes after one
// reuse the file's blocks instead of allocating them again. A larger log (a big change) is cut
// back once no reader is in it (AfterCommit); the last connection to close empties it.
constexpr int kKeptLogBytes = 4 << 20;
// The pages a commit leaves in the log that start a checkpoint, as SQLite's own automatic one.
constexpr int kCheckpointPages = 1000;

struct Connection
{
    sqlite3* db = nullptr;
    int depth = 0;   // nesting of Transaction objects on this thread
    int reading = 0; // nesting of ReadTransaction objects outside any Transaction
    int wal = -1;    // 1: the database is in WAL mode, 0: it is not, -1: not asked yet
    std::map<std::string, Kept, std::less<>> kept;
    ~Connection()
    {
        for (auto& [sql, k] : kept)
            sqlite::Api().finalize(k.stmt);
        if (db)
            sqlite::Api().close_v2(db);
    }
};

// The calling thread's connection, reached through a plain pointer that stays readable while
// the thread's storage goes away, and closed by a guard when the thread ends. Code that runs on
// the thread after that guard (the destructors of later thread-local objects, or a process's
// static destructors on its main thread) opens a connection again, closed by a second guard
// made at that moment; one that a process's static destructors open is left to the process's end.
thread_local Connection* t_connection = nullptr;
thread_local bool t_guardEnded = false;

struct ConnectionGuard
{
    ~ConnectionGuard()
    {
        delete t_connection;
        t_connection = nullptr;
        t_guardEnded = true;
    }
};
thread_local ConnectionGuard t_guard;

Connection& Current()
{
    if (!t_connection)
    {
        t_connection = new Connection;
        if (!t_guardEnded)
        {
            (void)&t_guard; // the guard must exist to close the connection when the thread ends
        }
        else
        {
            thread_local ConnectionGuard lateGuard; // made now, so it ends after the code that runs now
            (void)&lateGuard;
        }
    }
    return *t_connection;
}

// Makes the space reserve when it is missing, under the write lock (so that it cannot take
// back the space a freeing transaction of another process has just released). Failing costs
// nothing but the reserve.
void KeepReserve(sqlite3* db) noexcept
{
    try
    {
        if (reserve::Held() || sqlite::Api().exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        reserve::Make();
        sqlite::Api().exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    catch (...)
    {
    }
}

// After a commit that leaves the log this long, as SQLite's automatic checkpoint: its pages are
// copied into the database as far as no reader holds them, and the log is begun again from its
// start by the next commit once all are. A log file that has grown past the kept size (a large
// change, or a long reader meanwhile) is also cut back to nothing as soon as no reader and no
// writer is in it: begun again, it would keep its file as long as it grew, for good. Nothing
// here waits for another process, so one user's writes hold up no other user's reads.
int AfterCommit(void*, sqlite3* db, const char* schema, int pages)
{
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    struct stat log{};
    const bool grown = ::stat((Prefix() / "machine.db-wal").c_str(), &log) == 0 && log.st_size > kKeptLogBytes;
    if (grown)
        sqlite::Api().busy_timeout(db, 0);
    sqlite::Api().wal_checkpoint_v2(db, schema, grown ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                    nullptr);
    if (grown)
        sqlite::Api().busy_timeout(db, kBusyTimeoutMs);
    return SQLITE_OK;
}

// After a transaction that drew on the reserve: the log is emptied, so that the space its
// frames took is free again, and the reserve made again from it. A checkpoint that would
// have to wait for another process's readers is left to a later one.
void RefillReserve(sqlite3* db) noexcept
{
    sqlite::Api().busy_timeout(db, 0);
    sqlite::Api().wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite::Api().busy_timeout(db, kBusyTimeoutMs);
    KeepReserve(db);
}
} // namespace

std::filesystem::path PrefixPath()
{
    if (const char* p = std::getenv("WINSIM_PREFIX"); p && *p)
        return std::filesystem::absolute(p);
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".winsim";
}

bool HoldsMachine()
{
    // An empty file is no machine (a new database's first pages may still be in its log).
    auto size = [](const std::filesystem::path& file) -> std::optional<off_t> {
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return st.st_size;
    };
    const auto folder = PrefixPath();
    const auto db = size(folder / "machine.db");
    return db && (*db > 0 || size(folder / "machine.db-wal").value_or(0) > 0);
}

// Never destroyed: a program's static destructors may still reach the machine after it would
// have gone.
const std::filesystem::path& Prefix()
{
    static const std::filesystem::path& prefix = *[] {
        auto* p = new std::filesystem::path(PrefixPath());
        std::error_code ec;
        std::filesystem::create_directories(*p / "drive_c", ec);
        // Only its owner reaches the machine; a folder that has that mode is left unchanged.
        struct stat st;
        if (::stat(p->c_str(), &st) != 0 || (st.st_mode & 07777) != S_IRWXU)
            std::filesystem::permissions(*p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
        return p;
    }();
    return prefix;
}

std::filesystem::path DriveRoot(char letter)
{
    char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter + 32) : letter;
    return Prefix() / (std::string("drive_") + lower);
}

DWORD WindowsError(const DbError& e, DWORD otherwise)
{
    const bool full = (e.code & 0xFF) == SQLITE_FULL || e.hostError == ENOSPC || e.hostError == EDQUOT;
    if (full)
        return ERROR_DISK_FULL;
    const bool readOnly = (e.code & 0xFF) == SQLITE_READONLY || e.hostError == EROFS;
    return readOnly ? ERROR_WRITE_PROTECT : otherwise;
}

WINSIM_AT_START bool RegisterSchema(const char* ddl)
{
    g_schemas.Add(ddl);
    return true;
}

WINSIM_AT_START bool RegisterMigration(void (*migrate)())
{
    g_migrations.Add(migrate);
    return true;
}

namespace
{
// The registered schema's fingerprint (FNV-1a of its DDL texts), never 0: a database whose user
// version holds it has every table and index of that schema, and a connection to it runs no
// DDL (parsing the statements only to find everything there took half a million instructions
// of every process that opens the machine). A new database's version is 0; a layer with
// another schema runs its DDL and leaves its own fingerprint.
int SchemaFingerprint()
{
    uint32_t hash = 2166136261u;
    for (const char* ddl : g_schemas)
        for (const char* c = ddl;; ++c)
        {
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
            if (!*c)
                break;
        }
    return static_cast<int>(hash ? hash : 1);
}

int UserVersion(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int version = 0;
    if (sqlite::Api().prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite::Api().step(st) == SQLITE_ROW)
        version = static_cast<int>(sqlite::Api().column_int64(st, 0));
    sqlite::Api().finalize(st);
    return version;
}

std::string MarkSchema(int fingerprint)
{
    return "PRAGMA user_version = " + std::to_string(fingerprint);
}

// Runs the schema DDL in one transaction: each statement alone would be a transaction of its
// own, and on a machine that has its tables they only read. False, with nothing changed, when
// any of it failed (a new table to write that meets another connection's commit, say): each
// then runs alone.
bool RunSchemasTogether(sqlite3* db, int fingerprint)
{
    if (sqlite::Api().exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool done = true;
    for (const char* ddl : g_schemas)
        done = done && sqlite::Api().exec(db, ddl, nullptr, nullptr, nullptr) == SQLITE_OK;
    done = done && sqlite::Api().exec(db, MarkSchema(fingerprint).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    done = done && sqlite::Api().exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!done && !sqlite::Api().get_autocommit(db))
        sqlite::Api().exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return done;
}
} // namespace

sqlite3* Db()
{
    if (Current().db)
        return Current().db;
    // The database's file and its log are opened here, the log by the first read below; the
    // connection keeps both open.
    sqlite::OwnStoreScope own;
    sqlite3* db = nullptr;
    auto file = (Prefix() / "machine.db").string();
    int rc = sqlite::Api().open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   sqlite::StoreVfs(sqlite::Api()));
    if (rc != SQLITE_OK)
    {
        std::string message = db ? sqlite::Api().errmsg(db) : sqlite::Api().errstr(rc);
        DbError error{rc, message, db ? sqlite::Api().system_errno(db) : 0};
        sqlite::Api().close_v2(db);
        throw error;
    }
    sqlite::Api().busy_timeout(db, kBusyTimeoutMs);
    if (kill_point::Armed())
        sqlite::Api().commit_hook(db, &BeforeCommit, nullptr);
    // The log and its shared index stay when the last connection closes, the log emptied (a
    // size limit of the log, whatever it is, makes that close empty it): a machine on a full
    // disk can still be opened and read, and its log takes no space it does not hold.
    int persist = 1;
    sqlite::Api().file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA journal_size_limit=" + std::to_string(kKeptLogBytes) +
                                "; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
    sqlite::Api().exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
    sqlite::Api().wal_hook(db, &AfterCommit, nullptr); // in place of SQLite's automatic checkpoint
    Current().db = db;
    const int fingerprint = SchemaFingerprint();
    if (UserVersion(db) != fingerprint && !RunSchemasTogether(db, fingerprint))
    {
        for (const char* ddl : g_schemas)
        {
            char* err = nullptr;
            rc = sqlite::Api().exec(db, ddl, nullptr, nullptr, &err);
            if (rc != SQLITE_OK)
            {
                std::string message = err ? err : "schema";
                sqlite::Api().free(err);
                Throw(rc, db, message);
            }
        }
        // Without the mark (a full disk, say) the next connection runs the DDL again.
        sqlite::Api().exec(db, MarkSchema(fingerprint).c_str(), nullptr, nullptr, nullptr);
    }
    for (auto migrate : g_migrations)
        migrate();
    KeepReserve(db);
    return db;
}

bool Connected()
{
    return t_connection && t_connection->db;
}

void Exec(std::string_view sql)
{
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite::Api().exec(Db(), text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK)
    {
        std::string message = err ? err : sqlite::Api().errstr(rc);
        sqlite::Api().free(err);
        Throw(rc, Db(), message);
    }
}

int ChangedRows()
{
    return sqlite::Api().changes(Db());
}

namespace
{
// The WAL index in shared memory begins with its header, kept twice: a writer that commits
// writes the second copy, then the first, and a reader that finds both equal has a whole one.
constexpr size_t kIndexHeaderWords = sizeof(CommittedMark::header) / sizeof(unsigned);
constexpr unsigned kIndexVersion = 3007000; // the index format readers and writers share
constexpr int kIndexRegionSize = 32768;

bool InWalMode(sqlite3* db)
{
    int& wal = Current().wal;
    if (wal < 0)
    {
        sqlite3_stmt* st = nullptr;
        wal = 0;
        if (sqlite::Api().prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
            sqlite::Api().step(st) == SQLITE_ROW)
        {
            const unsigned char* mode = sqlite::Api().column_text(st, 0);
            wal = mode && std::string_view(reinterpret_cast<const char*>(mode)) == "wal";
        }
        sqlite::Api().finalize(st);
    }
    return wal == 1;
}
} // namespace

std::optional<CommittedMark> CommittedState()
{
    sqlite3* db = Db();
    if (!sqlite::Api().get_autocommit(db) || sqlite::Api().txn_state(db, "main") != SQLITE_TXN_NONE || !InWalMode(db))
        return std::nullopt;
    sqlite3_file* file = nullptr;
    if (sqlite::Api().file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kIndexRegionSize, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    auto* words = static_cast<volatile const unsigned*>(region);
    unsigned first[kIndexHeaderWords], second[kIndexHeaderWords];
    for (size_t i = 0; i < kIndexHeaderWords; ++i)
        first[i] = words[i];
    std::atomic_thread_fence(std::memory_order_acquire);
    for (size_t i = 0; i < kIndexHeaderWords; ++i)
        second[i] = words[kIndexHeaderWords + i];
    bool initialised = reinterpret_cast<const unsigned char*>(first)[12] != 0;
    if (std::memcmp(first, second, sizeof first) != 0 || first[0] != kIndexVersion || !initialised)
        return std::nullopt;
    CommittedMark mark;
    std::memcpy(mark.header, first, sizeof mark.header);
    return mark;
}

Transaction::Transaction(Space space)
{
    Db();
    if (Current().reading)
        throw DbError{SQLITE_MISUSE, "write transaction inside a read transaction"};
    m_outer = Current().depth == 0;
    if (m_outer)
    {
        Statement("BEGIN IMMEDIATE").Step();
        // Under the write lock: no other process writes until this one has used the space.
        if (space == Space::Frees)
            m_drewReserve = reserve::ReleaseWhenLow();
    }
    ++Current().depth;
}

Transaction::~Transaction()
{
    --Current().depth;
    if (m_outer && !m_done)
        sqlite::Api().exec(Current().db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (m_drewReserve)
        RefillReserve(Current().db);
}

void Transaction::Commit()
{
    if (m_outer && !m_done)
        Statement("COMMIT").Step();
    m_done = true;
}

ReadTransaction::ReadTransaction()
{
    Db();
    if (Current().depth > 0)
        return;
    if (Current().reading == 0)
        Statement("BEGIN DEFERRED").Step();
    m_counted = true;
    m_outer = Current().reading == 0;
    ++Current().reading;
}

ReadTransaction::~ReadTransaction()
{
    if (!m_counted)
        return;
    --Current().reading;
    if (m_outer)
    {
        // It only read: when the end fails, nothing is lost by rolling back.
        try
        {
            Statement("COMMIT").Step();
        }
        catch (const DbError&)
        {
            sqlite::Api().exec(Current().db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
}

Statement::Statement(std::string_view sql)
{
    sqlite3* db = Db();
    auto it = Current().kept.find(sql);
    if (it != Current().kept.end() && !it->second.inUse)
    {
        m_stmt = it->second.stmt;
        m_kept = &it->second.inUse;
        *m_kept = true;
        return;
    }
    Check(sqlite::Api().prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr), db);
    if (it == Current().kept.end() && Current().kept.size() < kMaxKept)
    {
        Kept& k = Current().kept[std::string(sql)];
        k = Kept{m_stmt, true};
        m_kept = &k.inUse;
    }
}

Statement::~Statement()
{
    if (!m_kept)
    {
        sqlite::Api().finalize(m_stmt);
        return;
    }
    sqlite::Api().reset(m_stmt);
    sqlite::Api().clear_bindings(m_stmt);
    *m_kept = false;
}

Statement& Statement::Bind(int index, long long value)
{
    Check(sqlite::Api().bind_int64(m_stmt, index, value), Db());
    return *this;
}

Statement& Statement::Bind(int index, std::string_view utf8)
{
    Check(sqlite::Api().bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT), Db());
    return *this;
}

Statement& Statement::Bind(int index, std::u16string_view utf16)
{
    Check(sqlite::Api().bind_text16(m_stmt, index, utf16.data(), static_cast<int>(utf16.size() * 2), SQLITE_TRANSIENT),
          Db());
    return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size)
{
    static const char kEmpty = 0;
    Check(sqlite::Api().bind_blob(m_stmt, index, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT), Db());
    return *this;
}

Statement& Statement::BindNull(int index)
{
    Check(sqlite::Api().bind_null(m_stmt, index), Db());
    return *this;
}

bool Statement::Step()
{
    int rc = sqlite::Api().step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Check(rc, Db());
    return false;
}

void Statement::Reset()
{
    sqlite::Api().reset(m_stmt);
    sqlite::Api().clear_bindings(m_stmt);
}

long long Statement::Int(int column) const
{
    return sqlite::Api().column_int64(m_stmt, column);
}

std::string Statement::Text(int column) const
{
    const unsigned char* p = sqlite::Api().column_text(m_stmt, column);
    int n = sqlite::Api().column_bytes(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::u16string Statement::Text16(int column) const
{
    const void* p = sqlite::Api().column_text16(m_stmt, column);
    int n = sqlite::Api().column_bytes16(m_stmt, column);
    return p ? std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(n) / 2) : std::u16string();
}

std::string Statement::Blob(int column) const
{
    const void* p = sqlite::Api().column_blob(m_stmt, column);
    int n = sqlite::Api().column_bytes(m_stmt, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool Statement::IsNull(int column) const
{
    return sqlite::Api().column_type(m_stmt, column) == SQLITE_NULL;
}
} // namespace winsim::machine
