// The SQLite binding and wrapper against the machine's real SQLite.
#include "DbDataEditor.h"
#include "RXDbWrapper.h"

#include "RX_ResultCodes.h"
#include "programs.h"
#include "sqlite_machine.h"

#include <gtest/gtest.h>

#include "winsim/unique_handle.h"
#include "table_rows.h"

namespace
{
using namespace RX::Result;

const std::u16string kDatabase = u"C:\\Program Files\\Korvalenti\\Brindlex\\wrapper.db";

void SetRegistryText(const char16_t* path, const char16_t* name, const std::u16string& value)
{
    winsim::UniqueKey key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
}

// The first column of a one-row statement on the connection, as text.
std::u16string Scalar(CDatabase& db, const std::u16string& sql)
{
    CStatement statement;
    if (FAILED(statement.Prepare(db, sql)) || FAILED(statement.Execute()) || statement.IsDone())
        return u"";
    const WCHAR* text = statement.GetText(0);
    return text ? text : u"";
}

TEST(DatabaseLibrary, LoadsFromTheFolderWithOrWithoutItsBackslashAndCountsReferences)
{
    const std::u16string folder = sqlitetest::InstallSqlite();
    EXPECT_EQ(RXDatabaseInitialize(u"C:\\nowhere"), kFailed);
    EXPECT_EQ(RXDatabaseUninitialize(), kFailed); // no reference held
    ASSERT_EQ(RXDatabaseInitialize(folder.c_str()), kSuccess);
    ASSERT_EQ(RXDatabaseInitialize((folder + u"\\").c_str()), kSuccess);
    EXPECT_TRUE(RXDbLib::GetInstance()->IsInitialized());
    EXPECT_EQ(RXDatabaseUninitialize(), kSuccess);
    EXPECT_TRUE(RXDbLib::GetInstance()->IsInitialized());
    EXPECT_EQ(RXDatabaseUninitialize(), kSuccess);
    EXPECT_FALSE(RXDbLib::GetInstance()->IsInitialized());
}

TEST(DatabaseLibrary, ALibraryLackingOneExportDoesNotLoad)
{
    // A library of the machine that exports none of SQLite's functions.
    std::filesystem::create_directories(sqlitetest::HostFolder() / "other");
    std::filesystem::copy_file(rxtest::BinDir() / "RXEvtMsg.dll",
                               sqlitetest::HostFolder() / "other" / "sqlite3.dll",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(RXDatabaseInitialize(u"C:\\Program Files\\Korvalenti\\Brindlex\\other"), kFailed);
    EXPECT_FALSE(RXDbLib::GetInstance()->IsInitialized());
    EXPECT_EQ(RXDatabaseUninitialize(), kFailed);
}

class DatabaseWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(RXDatabaseInitialize(sqlitetest::InstallSqlite().c_str()), kSuccess);
        sqlitetest::RemoveDatabase("wrapper.db"); // the tables of the tests before it are not this test's
    }
    void TearDown() override { RXDatabaseUninitialize(); }
};

TEST_F(DatabaseWrapper, JournalAndSynchronousModesComeFromTheRegistry)
{
    struct Row
    {
        const char16_t* journal; // null: no value
        const char16_t* synchronous;
        const char16_t* journalRead;
        const char16_t* synchronousRead;
    } rows[] = {
        {nullptr, nullptr, u"wal", u"1"},
        {u"wal", u"full", u"wal", u"2"},
        {u"Delete", u"OFF", u"delete", u"0"},
        {u"bogus", u"EXTRA", u"wal", u"1"}, // unknown texts fall back
        {u"", u"", u"wal", u"1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(rxtest::RowOf(rows, row));
        if (row.journal)
            SetRegistryText(u"Software\\Korvalenti\\Brindlex\\2\\RXSrv", u"DatabaseJournalMode", row.journal);
        if (row.synchronous)
            SetRegistryText(u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\LockdownManager", u"DatabaseSynchronous",
                            row.synchronous);
        CDatabase db;
        ASSERT_EQ(db.Open(kDatabase, nullptr), kSuccess);
        EXPECT_EQ(Scalar(db, u"PRAGMA journal_mode"), row.journalRead);
        EXPECT_EQ(Scalar(db, u"PRAGMA synchronous"), row.synchronousRead);
        EXPECT_EQ(db.Open(kDatabase, nullptr), kFailed); // already open, and stays open
        EXPECT_EQ(db.Close(), kSuccess);
        EXPECT_EQ(db.Close(), kFailed);
    }
}

TEST_F(DatabaseWrapper, StatementsMapTheirResults)
{
    CDatabase db;
    ASSERT_EQ(db.Open(kDatabase, nullptr), kSuccess);
    CStatement create;
    EXPECT_EQ(create.Prepare(db, u""), kEmptyArgument);
    ASSERT_EQ(create.Prepare(db, u"CREATE TABLE t (v TEXT UNIQUE, b BLOB)"), kSuccess);
    EXPECT_EQ(create.Prepare(db, u"SELECT 1"), kFailed); // prepared already
    ASSERT_EQ(create.Execute(), kSuccess);
    EXPECT_EQ(create.IsDone(), 1u);
    ASSERT_EQ(create.Reset(), kSuccess);
    EXPECT_EQ(create.IsDone(), 0u);
    ASSERT_EQ(create.Finalize(), kSuccess);
    EXPECT_EQ(create.Finalize(), kFailed);

    BOOL exists = FALSE;
    EXPECT_EQ(db.IsTableExist(u"t", &exists), kSuccess);
    EXPECT_TRUE(exists);
    EXPECT_EQ(db.IsTableExist(u"missing", &exists), kSuccess);
    EXPECT_FALSE(exists);

    CStatement insert;
    ASSERT_EQ(insert.Prepare(db, u"INSERT INTO t VALUES(?, ?)"), kSuccess);
    EXPECT_EQ(insert.Bind(1, static_cast<const WCHAR*>(nullptr)), kEmptyArgument);
    EXPECT_EQ(insert.Bind(2, "x", 0), kFailed); // zero bytes are left NULL by the caller
    ASSERT_EQ(insert.Bind(1, u""), kSuccess);  // an empty text, not NULL
    ASSERT_EQ(insert.Execute(), kSuccess);
    ASSERT_EQ(insert.Reset(), kSuccess);
    EXPECT_EQ(insert.Execute(), kConstraintViolated);

    CStatement rollback;
    ASSERT_EQ(rollback.Prepare(db, u"ROLLBACK TRANSACTION"), kSuccess);
    EXPECT_EQ(rollback.Execute(), kFailed); // no transaction is open

    CStatement select;
    ASSERT_EQ(select.Prepare(db, u"SELECT v, b FROM t"), kSuccess);
    ASSERT_EQ(select.Execute(), kSuccess);
    ASSERT_NE(select.GetText(0), nullptr);
    EXPECT_EQ(std::u16string(select.GetText(0)), u"");
    int size = 99;
    EXPECT_EQ(select.GetBlob(1, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(select.Next(), kSuccess);
    EXPECT_EQ(select.IsDone(), 1u);
}

TEST_F(DatabaseWrapper, ClosingWithAStatementStillPreparedFinalizesItFirst)
{
    CSqlDataBase sql(sqlitetest::kFolder, kDatabase);
    ASSERT_EQ(sql.Initialize(), kSuccess);
    CStatement left;
    ASSERT_EQ(sql.Prepare(u"SELECT 1", left), kSuccess);
    EXPECT_EQ(sql.Uninitialize(), kSuccess);
    // The statement was finalized with the connection; its own end has nothing left to do.
    EXPECT_EQ(left.Finalize(), kFailed);
}

TEST_F(DatabaseWrapper, TheHelperCreatesTablesOnceAndRollsBackAFailedPrepare)
{
    CSqlDataBase sql(sqlitetest::kFolder, kDatabase);
    CStatement unused;
    EXPECT_EQ(sql.Prepare(u"SELECT 1", unused), kInvalidState);
    CStatement commit, rollback;
    EXPECT_EQ(sql.PrepareTransaction(commit, rollback), kFailed);
    ASSERT_EQ(sql.Initialize(), kSuccess);
    EXPECT_EQ(sql.Initialize(), kInvalidState);
    EXPECT_EQ(sql.CreateTable(u"t", u""), kEmptyArgument);
    EXPECT_EQ(sql.CreateTable(u"t", u"CREATE TABLE t (v INTEGER)"), kSuccess);
    EXPECT_EQ(sql.CreateTable(u"t", u"CREATE TABLE t (v INTEGER)"), kSuccess); // exists: nothing run
    bool exists = false;
    EXPECT_EQ(sql.IsTableExisted(u"t", &exists), kSuccess);
    EXPECT_TRUE(exists);

    {
        CStatement bad, commit2, rollback2;
        EXPECT_EQ(sql.Prepare(u"NOT SQL", bad, commit2, rollback2), kFailed);
        // The rollback ran: a new transaction can begin.
        CStatement commit3, rollback3;
        EXPECT_EQ(sql.PrepareTransaction(commit3, rollback3), kSuccess);
        EXPECT_EQ(commit3.Execute(), kSuccess);
    }
    EXPECT_EQ(sql.Uninitialize(), kSuccess);
}
} // namespace
