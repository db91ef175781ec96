// The simulated machine's folder and its database.
//
// A machine is a host folder named by WINSIM_PREFIX (default ~/.winsim). It holds
// machine.db, the SQLite database (WAL) with everything durable that the machine's processes
// share (registry, service status, sessions, event log, journal), and the drives (C:\ is
// drive_c/). Each thread talks to the database through a connection of its own.
#pragma once

#include "core/internal_export.h"

#include <winnt.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace winsim::machine
{
// The machine folder, created with drive_c/ on first use.
WINSIM_INTERNAL const std::filesystem::path& Prefix();
// The machine folder's path, and whether it holds a machine (its machine.db), without creating
// anything.
WINSIM_INTERNAL std::filesystem::path PrefixPath();
WINSIM_INTERNAL bool HoldsMachine();
// Host folder of a drive letter ('C' maps to drive_c/).
WINSIM_INTERNAL std::filesystem::path DriveRoot(char letter);

// This thread's connection to machine.db, opened (and its schema created) on first use.
WINSIM_INTERNAL sqlite3* Db();
// Whether this thread has its connection open, so that Db() costs nothing.
WINSIM_INTERNAL bool Connected();

// Registers DDL that every connection runs when it opens (CREATE TABLE IF NOT EXISTS ...).
// Use through WINSIM_MACHINE_SCHEMA at namespace scope.
bool RegisterSchema(const char* ddl);

// Registers a step that every connection runs after the schema DDL, for example one that
// brings rows written by an older build up to date. It runs its own transactions and must
// cost next to nothing when there is nothing left to do. Use through WINSIM_MACHINE_MIGRATION.
bool RegisterMigration(void (*migrate)());

// Runs one SQL text without results; throws DbError on failure.
void Exec(std::string_view sql);

// The rows that the last INSERT, UPDATE or DELETE of this thread's connection changed.
int ChangedRows();

// A database failure; the layer turns it into the Windows error of the failing call.
struct DbError
{
    int code;
    std::string message;
    int hostError = 0; // the errno behind it, when there is one
};

// ERROR_DISK_FULL for a failure of a full disk (or quota), ERROR_WRITE_PROTECT for a database
// that cannot be written (a machine on a read-only file system), else `otherwise`.
WINSIM_INTERNAL DWORD WindowsError(const DbError& e, DWORD otherwise);

// What a write transaction does to the machine's disk: most take space; one that only removes
// (a key, a value, a service) frees it, and may draw on the space held back for that when the
// disk is full (core/space_reserve.h). Only the outermost transaction's kind counts.
enum class Space
{
    Takes,
    Frees,
};

// The database's last committed state, read from its shared index without taking a lock: two
// equal marks mean that no transaction committed in between, in any process. What a statement
// reads after a mark was taken therefore stays true while the mark is unchanged. No mark while
// this thread's connection is inside a transaction or holds a read open (its statements may see
// an older state), or when the index cannot be read.
struct CommittedMark
{
    unsigned char header[48];
    bool operator==(const CommittedMark& other) const { return std::memcmp(header, other.header, sizeof header) == 0; }
    bool operator!=(const CommittedMark& other) const { return !(*this == other); }
};
WINSIM_INTERNAL std::optional<CommittedMark> CommittedState();

// One write transaction (BEGIN IMMEDIATE), rolled back unless Commit() is called.
class WINSIM_INTERNAL Transaction
{
public:
    explicit Transaction(Space space = Space::Takes);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    bool m_done = false;
    bool m_outer = false;
    bool m_drewReserve = false;
};

// One read transaction (BEGIN DEFERRED): the statements run inside it see one state of the
// database and share one lock. Inside a Transaction it does nothing; a Transaction may not
// start inside it (a write would have to upgrade a snapshot other writers may have moved past).
class WINSIM_INTERNAL ReadTransaction
{
public:
    ReadTransaction();
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    bool m_counted = false; // false inside a Transaction
    bool m_outer = false;
};

// A prepared statement owned for one use: bind, step, read columns. The thread's connection
// keeps the statements of the texts it has seen and hands them out again (reset, bindings
// cleared), so that a statement run often is prepared once per thread.
class Statement
{
public:
    explicit Statement(std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, long long value);
    Statement& Bind(int index, std::string_view utf8);
    Statement& Bind(int index, std::u16string_view utf16);
    Statement& BindBlob(int index, const void* data, size_t size);
    Statement& BindNull(int index);
    // Steps once: true when a row is ready, false when done; throws DbError on failure.
    bool Step();
    void Reset();

    long long Int(int column) const;
    std::string Text(int column) const;
    std::u16string Text16(int column) const;
    std::string Blob(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool* m_kept = nullptr; // the connection's in-use flag of a kept statement
};
} // namespace winsim::machine

#define WINSIM_CONCAT_INNER(a, b) a##b
#define WINSIM_CONCAT(a, b) WINSIM_CONCAT_INNER(a, b)
#define WINSIM_MACHINE_SCHEMA(ddl)                                                                 \
    static const bool WINSIM_CONCAT(winsim_schema_, __LINE__) = ::winsim::machine::RegisterSchema(ddl)
#define WINSIM_MACHINE_MIGRATION(migrate)                                                          \
    static const bool WINSIM_CONCAT(winsim_migration_, __LINE__) = ::winsim::machine::RegisterMigration(migrate)
