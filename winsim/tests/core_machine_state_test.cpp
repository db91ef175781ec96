// The mark of the database's committed state: it moves with every commit, of this thread or of
// another connection, and only then; there is none where this thread's reads may lag behind it.
#include <gtest/gtest.h>

#include "core/machine.h"

#include <sqlite3.h>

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
