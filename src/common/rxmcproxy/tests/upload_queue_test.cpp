// The upload queue against the machine's real SQLite, loaded from "sqlite3.dll" of the
// product folder.
#include "UploadDataEditor.h"

#include "EventData.h"
#include "RX_ResultCodes.h"
#include "recorded_debug_log.h"
#include "sqlite_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace
{
using namespace RX::Result;
using namespace RX::DataTypes;
using rxtest::RecordedDebugLog;
using sqlitetest::Connection;

const std::u16string kDatabase = u"C:\\Program Files\\Korvalenti\\Brindlex\\queue.db";

UploadDataRecord Record(const std::string& msg = "message", const char16_t* guid = nullptr)
{
    UploadDataInfo info{};
    if (guid)
        CGuid::FromString(guid, info.http_guid);
    else
    {
        CGuid generated;
        generated.Generate();
        info.http_guid = *generated.GetGuid();
    }
    info.type = 0x21000005;
    info.option = 7;
    info.cdlen = 9;
    return UploadDataRecord(info, msg, false, u"C:\\blocked.exe");
}

class UploadQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = sqlitetest::InstallSqlite();
        sqlitetest::RemoveDatabase("queue.db");
        m_editor = std::make_unique<UploadDataEditor>(m_folder, kDatabase);
    }
    void TearDown() override
    {
        if (m_initialized)
        {
            EXPECT_EQ(m_editor->Uninitialize(), kSuccess);
        }
    }
    void Open(int64_t maxSize = 0, int64_t purgeUnit = 20)
    {
        ASSERT_EQ(m_editor->Initialize(maxSize, purgeUnit), kSuccess);
        m_initialized = true;
    }
    HRESULT InsertWarning(const UploadDataRecord& record)
    {
        RX::DataTypes::InsertWarning command(record);
        return m_editor->Execute(&command);
    }

    std::u16string m_folder;
    std::unique_ptr<UploadDataEditor> m_editor;
    bool m_initialized = false;
};

TEST_F(UploadQueue, TheSchemaReadsBackExactlyWithItsModes)
{
    Open();
    Connection db("queue.db");
    EXPECT_EQ(db.Scalar("SELECT sql FROM sqlite_master WHERE name = 'warning'"),
              "CREATE TABLE warning (id INTEGER PRIMARY KEY AUTOINCREMENT,http_guid TEXT UNIQUE COLLATE NOCASE,type "
              "INTEGER,option INTEGER,cdlen INTEGER,msg BLOB,agent_pending INTEGER,blocked_file_path TEXT)");
    EXPECT_EQ(db.Scalar("SELECT sql FROM sqlite_master WHERE name = 'information'"),
              "CREATE TABLE information (id INTEGER PRIMARY KEY AUTOINCREMENT,http_guid TEXT UNIQUE COLLATE "
              "NOCASE,type INTEGER,option INTEGER,cdlen INTEGER,msg BLOB,agent_pending INTEGER,blocked_file_path "
              "TEXT)");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%_INDEX'"), "4");
    EXPECT_EQ(db.Scalar("PRAGMA journal_mode"), "wal");
}

TEST_F(UploadQueue, EveryFieldRoundTrips)
{
    Open();
    UploadDataRecord stored = Record(std::string("\x00\x01msg", 5));
    ASSERT_EQ(InsertWarning(stored), kSuccess);
    UploadDataRecord empty = Record("");
    ASSERT_EQ(InsertWarning(empty), kSuccess);
    EXPECT_EQ(m_editor->WarningCount(), 2);

    QueryWarningByGuid byGuid(stored);
    // Matched without case: the lookup's text is upper case, the stored one lowered below.
    Connection db("queue.db");
    ASSERT_EQ(db.Exec("UPDATE warning SET http_guid = lower(http_guid) WHERE id = 1"), SQLITE_OK);
    ASSERT_EQ(m_editor->Execute(&byGuid), kSuccess);
    const auto& read = byGuid.GetData();
    EXPECT_EQ(read.id, 1);
    EXPECT_EQ(GuidToString(read.info.http_guid), GuidToString(stored.info.http_guid));
    EXPECT_EQ(read.info.type, 0x21000005u);
    EXPECT_EQ(read.info.option, 7u);
    EXPECT_EQ(read.info.cdlen, 9u);
    EXPECT_EQ(read.msg, stored.msg);
    EXPECT_FALSE(read.agent_pending);
    EXPECT_EQ(read.blocked_file_path, u"C:\\blocked.exe");

    EXPECT_EQ(db.Scalar("SELECT msg IS NULL FROM warning WHERE id = 2"), "1");
    UploadDataRecord second;
    second.id = 2;
    QueryWarningById byId(second);
    ASSERT_EQ(m_editor->Execute(&byId), kSuccess);
    EXPECT_EQ(byId.GetData().msg, "");

    // A duplicate GUID is refused and the table stays as it was.
    EXPECT_EQ(InsertWarning(stored), kConstraintViolated);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM warning"), "2");
    EXPECT_EQ(m_editor->WarningCount(), 2);
}

TEST_F(UploadQueue, AGuidTextThatDoesNotParseFailsTheReadAndLeavesTheRecord)
{
    Open();
    ASSERT_EQ(InsertWarning(Record()), kSuccess);
    Connection db("queue.db");
    ASSERT_EQ(db.Exec("UPDATE warning SET http_guid = 'not a guid'"), SQLITE_OK);
    UploadDataRecord probe = Record("kept");
    probe.id = 1;
    QueryWarningById byId(probe);
    EXPECT_EQ(m_editor->Execute(&byId), kFailed);
    EXPECT_EQ(byId.GetData().msg, "kept");
    EXPECT_EQ(GuidToString(byId.GetData().info.http_guid), GuidToString(probe.info.http_guid));
}

struct DispatchRow
{
    const char* name;
    std::function<RX::Interface::IValueData*()> make;
    HRESULT expected;
};

TEST_F(UploadQueue, DispatchTable)
{
    Open();
    UploadDataRecord warning = Record();
    ASSERT_EQ(InsertWarning(warning), kSuccess);
    // A CGuid that holds the stored record's GUID.
    struct StoredGuid : CGuid
    {
    } stored;
    static_assert(sizeof(StoredGuid) == sizeof(CGuid));
    std::memcpy(const_cast<GUID*>(stored.GetGuid()), &warning.info.http_guid, sizeof(GUID));
    CGuid missing;
    missing.Generate();
    UploadDataRecord byId;
    byId.id = 1;
    UploadDataRecord pending = warning;
    pending.agent_pending = true;
    const DispatchRow rows[] = {
        {"insert information", [] { return new InsertInformation(Record()); }, kSuccess},
        {"update warning", [&] { return new UpdateWarning(pending); }, kSuccess},
        {"update information, not stored", [] { return new UpdateInformation(Record()); }, kSuccess},
        {"query warning by guid", [&] { return new QueryWarningByGuid(warning); }, kSuccess},
        {"query warning by id", [&] { return new QueryWarningById(byId); }, kSuccess},
        {"query warning not sent", [] { return new QueryWarningNotSent(IdList{}); }, kNothingFound},
        {"query information by id", [&] { return new QueryInformationById(byId); }, kSuccess},
        {"query information not sent", [] { return new QueryInformationNotSent(IdList{}); }, kSuccess},
        {"delete information, missing", [&] { return new DeleteInformation(missing); }, kNothingFound},
        {"delete warning", [&] { return new DeleteWarning(stored); }, kSuccess},
        {"query by guid of information", [] { return new ValueDataT<UploadDataRecord, 4, 2, 1>(Record()); },
         kUnsupported},
        {"unknown type", [] { return new ValueDataT<UploadDataRecord, 5, 1, 0>(Record()); }, kUnsupported},
        {"insert of the wrong class", [] { return new ValueDataT<CGuid, 1, 1, 0>(CGuid()); }, kEmptyArgument},
        {"query of the wrong class", [] { return new ValueDataT<CGuid, 4, 1, 3>(CGuid()); }, kEmptyArgument},
        {"not a command", [] { return new RX::DataTypes::EventLogData(1, 2, 1, 1023); }, kEmptyArgument},
    };
    for (const auto& row : rows)
    {
        std::unique_ptr<RX::Interface::IValueData, void (*)(RX::Interface::IValueData*)> value(
            row.make(), [](RX::Interface::IValueData* v) { v->Release(); });
        EXPECT_EQ(m_editor->Execute(value.get()), row.expected) << row.name;
    }
    EXPECT_EQ(m_editor->WarningCount(), 0);
    EXPECT_EQ(m_editor->InformationCount(), 1);
    Connection db("queue.db");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM warning"), "0");
}

TEST_F(UploadQueue, AFullDatabaseIsPurgedOldestFirstInformationBeforeWarning)
{
    // A message as large as a page, so that each row takes a page of its own.
    const std::string big(3000, 'x');
    Open();
    for (int i = 0; i < 45; ++i)
    {
        InsertInformation command(Record(big));
        ASSERT_EQ(m_editor->Execute(&command), kSuccess);
    }
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(InsertWarning(Record(big)), kSuccess);
    ASSERT_EQ(m_editor->Uninitialize(), kSuccess);
    m_initialized = false;

    // Capped at the pages the file has now: nothing more fits without a purge.
    Connection db("queue.db");
    const int64_t pages = std::stoll(db.Scalar("PRAGMA page_count"));
    const int64_t pageSize = std::stoll(db.Scalar("PRAGMA page_size"));
    m_editor = std::make_unique<UploadDataEditor>(m_folder, kDatabase);
    Open(pages * pageSize, 20);

    // A warning record that needs the room of 20 rows: 20 information rows go, oldest first.
    ASSERT_EQ(InsertWarning(Record(std::string(20 * 3000, 'y'))), kSuccess);
    EXPECT_EQ(db.Scalar("SELECT min(id) FROM information"), "21");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM warning"), "31");
    EXPECT_EQ(m_editor->InformationCount(), 25);
    EXPECT_EQ(m_editor->WarningCount(), 31);

    // A record that can never fit: every step is rolled back, nothing is lost. SQLite has
    // ended the transaction itself, and no rollback after it reports a failure of its own.
    {
        RecordedDebugLog log("QueueRecorder");
        ASSERT_TRUE(log.Recording());
        EXPECT_EQ(InsertWarning(Record(std::string(400 * 3000, 'z'))), kDatabaseFull);
        EXPECT_FALSE(log.Lines(u"[Enter] UploadDataEditor::ExecutePurgeAndInsertWithTransaction()").empty());
        EXPECT_EQ(log.Lines(u"m_pRXDbLib->sqlite3_step() fail."), std::vector<std::u16string>{});
        EXPECT_EQ(log.Lines(u"error code=[1]"), std::vector<std::u16string>{});
        EXPECT_EQ(log.Lines(u"[Leave] CStatement::Bind()...").size(), log.Lines(u"[Enter] CStatement::Bind()...").size());
        EXPECT_FALSE(log.Lines(u"[Leave] CStatement::Bind()...").empty());
    }
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM information"), "25");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM warning"), "31");

    // An information record never displaces warning rows.
    InsertInformation information(Record(std::string(60 * 3000, 'i')));
    EXPECT_EQ(m_editor->Execute(&information), kDatabaseFull);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM warning"), "31");
}

TEST_F(UploadQueue, AnInitializeThatFailsAfterTheOpenClosesTheDatabaseAgain)
{
    struct Row
    {
        const char* name;
        const char* sql; // what the file holds before
    } rows[] = {
        {"warning of another shape", "CREATE TABLE warning (id INTEGER PRIMARY KEY, foo TEXT)"},
        {"information of another shape", "CREATE TABLE information (id INTEGER PRIMARY KEY, foo TEXT)"},
        {"a view named warning", "CREATE VIEW warning AS SELECT 1 AS id"},
    };
    const auto file = sqlitetest::HostFolder() / "broken.db";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(file);
        ASSERT_EQ(Connection("broken.db").Exec(row.sql), SQLITE_OK);
        UploadDataEditor editor(m_folder, m_folder + u"\\broken.db");
        EXPECT_TRUE(FAILED(editor.Initialize(0, 20)));
        // The connection is closed and the library's reference given back.
        EXPECT_FALSE(RXDbLib::GetInstance()->IsInitialized());
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
    }
}

TEST_F(UploadQueue, AWriteLockOfAnotherConnectionIsReportedAtOnce)
{
    Open();
    Connection other("queue.db");
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_EQ(InsertWarning(Record()), kDatabaseLocked);
    other.Exec("ROLLBACK");
    EXPECT_EQ(InsertWarning(Record()), kSuccess);
}
} // namespace
