// The mark of the database's committed state: it moves with every commit, of this thread or of
// another connection, and only then; there is none where this thread's reads may lag behind it.
#include <gtest/gtest.h>

#include "core/machine.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
namespace machine = winsim::machine;

// Runs SQL on this thread's connection.
void Sql(const char* sql)
{
    ASSERT_EQ(sqlite3_exec(machine::Db(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

TEST(MachineState, TheMarkMovesWithEveryCommitAndOnlyThen)
{
    Sql("CREATE TABLE IF NOT EXISTS state_test(x INTEGER)");
    auto before = machine::CommittedState();
    ASSERT_TRUE(before);
    Sql("SELECT count(*) FROM state_test");
    EXPECT_TRUE(machine::CommittedState() == before) << "a read leaves it";
    {
        machine::Transaction rolledBack;
        Sql("INSERT INTO state_test VALUES(0)");
    }
    EXPECT_TRUE(machine::CommittedState() == before) << "a write rolled back leaves it";

    Sql("INSERT INTO state_test VALUES(1)");
    auto own = machine::CommittedState();
    ASSERT_TRUE(own);
    EXPECT_TRUE(*own != *before) << "this thread's commit moves it";

    // Another thread has a connection of its own, as another process would.
    std::thread other([] { Sql("INSERT INTO state_test VALUES(2)"); });
    other.join();
    auto others = machine::CommittedState();
    ASSERT_TRUE(others);
    EXPECT_TRUE(*others != *own) << "another connection's commit moves it";
}

TEST(MachineState, NoMarkWhileThisThreadMaySeeAnOlderState)
{
    {
        machine::Transaction write;
        EXPECT_FALSE(machine::CommittedState()) << "inside a write transaction";
    }
    {
        machine::ReadTransaction read;
        EXPECT_FALSE(machine::CommittedState()) << "inside a read transaction";
    }
    sqlite3_stmt* halfway = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(machine::Db(), "SELECT name FROM sqlite_master", -1, &halfway, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(halfway), SQLITE_ROW);
    EXPECT_FALSE(machine::CommittedState()) << "a statement part-way through holds its snapshot";
    sqlite3_finalize(halfway);
    EXPECT_TRUE(machine::CommittedState());
}
} // namespace

// A connection runs the schema's DDL only on a database that does not carry the schema's mark
// (its user version): one made, or last opened, by a layer with another schema gets every table.
TEST(MachineSchema, OnlyADatabaseWithoutTheSchemasMarkGetsItsTablesMade)
{
    auto userVersion = [] {
        sqlite3_stmt* st = nullptr;
        long long version = 0;
        if (sqlite3_prepare_v2(machine::Db(), "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return version;
    };
    auto tableExists = [] {
        sqlite3_stmt* st = nullptr;
        bool found = sqlite3_prepare_v2(machine::Db(),
                                        "SELECT 1 FROM sqlite_master WHERE name = 'case_sensitive_dir'", -1, &st,
                                        nullptr) == SQLITE_OK &&
                     sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    };
    const long long mark = userVersion();
    ASSERT_NE(mark, 0);
    Sql("DROP TABLE case_sensitive_dir");
    // Each thread has a connection of its own, opened as another process's would be.
    bool withMark = true;
    std::thread([&] { withMark = tableExists(); }).join();
    EXPECT_FALSE(withMark) << "a database with the mark is taken as it is";

    Sql(("PRAGMA user_version = " + std::to_string(mark + 1)).c_str());
    bool withOtherMark = false;
    long long markAfter = 0;
    std::thread([&] {
        withOtherMark = tableExists();
        markAfter = userVersion();
    }).join();
    EXPECT_TRUE(withOtherMark) << "another schema's mark has the DDL run";
    EXPECT_EQ(markAfter, mark);
    EXPECT_TRUE(tableExists());
}

// The log is emptied by each checkpoint but keeps its file: the writes after a checkpoint land
// in blocks the file already has, instead of making it grow from nothing again each time.
TEST(MachineLog, ACheckpointLeavesTheLogItsFile)
{
    // What the log holds when it is checkpointed on its own: 1000 pages of 4 KiB and more.
    constexpr std::uintmax_t kCheckpointSize = 1000 * 4096;
    const auto log = machine::Prefix() / "machine.db-wal";
    bool reached = false, shrank = false;
    std::thread([&] {
        Sql("CREATE TABLE IF NOT EXISTS log_test(x INTEGER PRIMARY KEY, data BLOB)");
        // A commit of one page each: two checkpoints come within 2,500.
        for (int i = 0; i < 2500 && !shrank; ++i)
        {
            Sql("INSERT OR REPLACE INTO log_test VALUES(1, randomblob(100))");
            const bool full = std::filesystem::file_size(log) >= kCheckpointSize;
            shrank = reached && !full;
            reached = reached || full;
        }
    }).join();
    EXPECT_TRUE(reached) << "the log never grew to a checkpoint's size";
    EXPECT_FALSE(shrank) << "a checkpoint cut the log's file back";
}
