// The machine's database writes each frame of its log in one system call, and what it writes
// is the log SQLite would have written: a copy of the files is recovered whole from it.
#include <gtest/gtest.h>

#include "core/machine.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
namespace machine = winsim::machine;

void Sql(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
}

long long Number(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The sizes of the writes made to the log while a counter is alive, through the default file
// system's own write calls.
std::vector<int> g_logWrites;

bool IsLog(int fd)
{
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 4 && std::string_view(target, static_cast<size_t>(n)).ends_with("-wal");
}

using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
PwriteCall g_pwrite = nullptr;
PwriteCall g_pwrite64 = nullptr;

// Counts a write to the log, then makes it with the default file system's own call `*original`.
template <PwriteCall* original> ssize_t CountedPwrite(int fd, const void* data, size_t size, off_t at)
{
    if (IsLog(fd))
        g_logWrites.push_back(static_cast<int>(size));
    return (*original)(fd, data, size, at);
}

class LogWriteCounter
{
public:
    LogWriteCounter() : m_unix(sqlite3_vfs_find("unix"))
    {
        g_logWrites.clear();
        g_pwrite = reinterpret_cast<PwriteCall>(m_unix->xGetSystemCall(m_unix, "pwrite"));
        g_pwrite64 = reinterpret_cast<PwriteCall>(m_unix->xGetSystemCall(m_unix, "pwrite64"));
        if (g_pwrite)
            m_unix->xSetSystemCall(m_unix, "pwrite",
                                   reinterpret_cast<sqlite3_syscall_ptr>(&CountedPwrite<&g_pwrite>));
        if (g_pwrite64)
            m_unix->xSetSystemCall(m_unix, "pwrite64",
                                   reinterpret_cast<sqlite3_syscall_ptr>(&CountedPwrite<&g_pwrite64>));
    }
    ~LogWriteCounter() { m_unix->xSetSystemCall(m_unix, nullptr, nullptr); }

private:
    sqlite3_vfs* m_unix;
};

// On a thread of its own, so that its connection and settings end with it.
template <class Body> void OnOwnConnection(Body body)
{
    std::thread([&] { body(machine::Db()); }).join();
}

TEST(StoreLog, EachFrameIsOneWrite)
{
    OnOwnConnection(
        [](sqlite3* db)
        {
            Sql(db, "CREATE TABLE IF NOT EXISTS log_frames(x BLOB)");
            const long long pageSize = Number(db, "PRAGMA page_size");
            for (int pages : {1, 3, 12})
            {
                std::vector<int> writes;
                {
                    LogWriteCounter counter;
                    Sql(db, "BEGIN IMMEDIATE");
                    // Rows of almost a page each, so that the commit writes about `pages` frames.
                    for (int i = 0; i < pages; ++i)
                        Sql(db, "INSERT INTO log_frames VALUES(randomblob(" + std::to_string(pageSize - 200) +
                                    "))");
                    Sql(db, "COMMIT");
                    writes = g_logWrites;
                }
                ASSERT_FALSE(writes.empty()) << pages << " page(s)";
                for (int size : writes)
                    EXPECT_TRUE(size == 24 + pageSize || size == 32)
                        << pages << " page(s): a write of " << size;
            }
        });
}

TEST(StoreLog, ACopyOfTheFilesIsRecoveredWhole)
{
    const auto folder = machine::Prefix();
    const auto copy = std::filesystem::temp_directory_path() / ("store-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(copy);
    long long rows = 0, sum = 0;
    OnOwnConnection(
        [&](sqlite3* db)
        {
            // A small page cache, so that a large transaction spills pages to the log and writes
            // some of them again before its commit (the rewrites of frames SQLite makes in place);
            // no checkpoint, so that everything committed is in the log alone.
            Sql(db, "PRAGMA cache_size = 8; PRAGMA wal_autocheckpoint = 0");
            Sql(db, "CREATE TABLE IF NOT EXISTS log_copy(n INTEGER, x BLOB)");
            Sql(db, "BEGIN IMMEDIATE");
            for (int i = 0; i < 400; ++i)
                Sql(db, "INSERT INTO log_copy VALUES(" + std::to_string(i) + ", randomblob(900))");
            Sql(db, "UPDATE log_copy SET x = randomblob(700) WHERE n % 3 = 0");
            Sql(db, "COMMIT");
            for (int i = 0; i < 20; ++i)
                Sql(db, "UPDATE log_copy SET n = n + 1 WHERE n = " + std::to_string(i * 7));
            rows = Number(db, "SELECT count(*) FROM log_copy");
            sum = Number(db, "SELECT sum(n) + sum(length(x)) FROM log_copy");
            // As a process killed now leaves them: the database and its log, without the shared index.
            for (const char* name : {"machine.db", "machine.db-wal"})
                std::filesystem::copy_file(folder / name, copy / name,
                                           std::filesystem::copy_options::overwrite_existing);
            Sql(db, "DROP TABLE log_copy");
        });
    ASSERT_GT(rows, 0);
    sqlite3* recovered = nullptr;
    ASSERT_EQ(sqlite3_open_v2((copy / "machine.db").c_str(), &recovered, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(recovered, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    EXPECT_EQ(Number(recovered, "SELECT count(*) FROM log_copy"), rows);
    EXPECT_EQ(Number(recovered, "SELECT sum(n) + sum(length(x)) FROM log_copy"), sum);
    sqlite3_close_v2(recovered);
    std::filesystem::remove_all(copy);
}
} // namespace
