// The fallback of "UpdateQDXDriver" records the stream-scan switch-off: one warning event in
// the product's event log and one client-log record in the upload queue of the installation
// folder's database, read back with the machine's tool and the host's SQLite.
#include "product_fixture.h"

#include "PBManagementConsole.pb.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

namespace
{
namespace pb = Korvalenti::Brindlex::PBDefinition;

constexpr const char* kStreamScan = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
constexpr const char* kProductLog = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Korvalenti Brindlex";

// How often `text` occurs in `log`.
size_t Count(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

struct Row
{
    long long type = 0;
    std::string guid;
    std::string msg;
};

class StreamScanRecord : public rxtest::ProductTest
{
protected:
    uint32_t FailedUpdate()
    {
        auto r = Winsim({"reg", "add", "HKLM\\Software\\WinSim\\Standins\\KvPfwApi.dll", "/v", "Fail", "/t",
                         "REG_MULTI_SZ", "/d", "kvPfwIpv6Enable", "/f"});
        EXPECT_EQ(r.status, 0) << r.output;
        return RunRXMdCt({"/UpdateQDXDriver"}).value_or(0xFFFFFFFF);
    }
    std::filesystem::path Database() const
    {
        return m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "rxclevent.db";
    }
    // The rows of "warning", oldest first.
    std::vector<Row> Warnings()
    {
        std::vector<Row> rows;
        sqlite3* db = nullptr;
        if (!std::filesystem::exists(Database()) ||
            sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        {
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, http_guid, msg FROM warning ORDER BY id", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
            {
                Row row;
                row.type = sqlite3_column_int64(st, 0);
                row.guid = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                row.msg.assign(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                               static_cast<size_t>(sqlite3_column_bytes(st, 2)));
                rows.push_back(row);
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    std::vector<std::string> Events()
    {
        std::vector<std::string> lines;
        std::string out = Winsim({"events"}).output;
        for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }
    // "LastUpdateTimeOfEnable" as the product's time text ("yyyy-mm-dd hh:mm:ss", UTC).
    std::string SwitchOffTime()
    {
        const std::string stamp = Winsim({"reg", "query", kStreamScan, "/v", "LastUpdateTimeOfEnable"}).output;
        const size_t at = stamp.find("REG_QWORD    0x");
        if (at == std::string::npos)
            return stamp;
        const unsigned long long fileTime = std::stoull(stamp.substr(at + 15), nullptr, 16);
        const std::time_t seconds = static_cast<std::time_t>(fileTime / 10000000ULL - 11644473600ULL);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
        return text;
    }
};

TEST_F(StreamScanRecord, TheSwitchOffIsWrittenAsOneEventAndOneRecord)
{
    EnableDebugLog();
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);

    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("Z pid="), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("Korvalenti Brindlex/Brindlex Warning category=1 id=1023 user=WINSIM\\User: -- "
                             "[category: Firewall] "),
              std::string::npos)
        << events[0];

    const auto rows = Warnings();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 0x21000005);
    pb::ClientLogData message;
    ASSERT_TRUE(message.ParseFromString(rows[0].msg));
    EXPECT_EQ(message.action_result_size(), 0);
    ASSERT_EQ(message.log_size(), 1);
    const auto& entry = message.log(0);
    EXPECT_EQ(entry.severity(), 2);
    EXPECT_EQ(entry.event_id(), 1023);
    EXPECT_EQ(entry.log_category(), 1000);
    EXPECT_FALSE(entry.has_login_user());
    EXPECT_FALSE(entry.has_event_parameters());
    EXPECT_FALSE(entry.has_blocked_info());
    ASSERT_EQ(entry.log_guid().size(), 36u);
    EXPECT_TRUE(std::none_of(entry.log_guid().begin(), entry.log_guid().end(), [](char c) { return std::islower(c); }));
    EXPECT_NE(entry.log_guid().front(), '{');
    EXPECT_EQ(entry.logged_time(), SwitchOffTime());
    // The record's own GUID is a second one, braced.
    ASSERT_EQ(rows[0].guid.size(), 38u);
    EXPECT_NE(rows[0].guid.substr(1, 36), entry.log_guid());

    // The trace: each of the insert's seven parameters bound, the time text made, and no
    // SQLite call failed.
    const std::string log = DebugLog();
    EXPECT_EQ(Count(log, "[Enter] CStatement::Bind()..."), 7u);
    EXPECT_EQ(Count(log, "[Leave] CStatement::Bind()..."), 7u);
    EXPECT_EQ(Count(log, "[Enter] ::SerializeSystemTime()..."), 1u);
    EXPECT_EQ(Count(log, "[Leave] ::SerializeSystemTime()..."), 1u);
    EXPECT_EQ(Count(log, "fail. error code"), 0u) << log;
}

TEST_F(StreamScanRecord, ADatabaseTheQueueCannotUseIsClosedAgain)
{
    // A "warning" table of another shape: the queue's indexes cannot be made on it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE warning (id INTEGER PRIMARY KEY, foo TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EnableDebugLog();
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
    EXPECT_EQ(Events().size(), 1u);
    // Closed and released: SQLite removed its side files with the last connection.
    EXPECT_FALSE(std::filesystem::exists(Database().string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(Database().string() + "-shm"));
    const std::string log = DebugLog();
    EXPECT_EQ(Count(log, "[Leave] CDatabase::Close()..."), 1u);
    EXPECT_EQ(Count(log, "[Leave] RXDatabaseUninitialize()..."), 1u);
}

TEST_F(StreamScanRecord, ScanningAlreadyOffRecordsNothing)
{
    SetDword(kStreamScan, "Enable", 0);
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(StreamScanRecord, AFailedGuidStillWritesTheEvent)
{
    SetDword("HKLM\\Software\\WinSim\\Faults", "CoCreateGuid", 0x80004005);
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(StreamScanRecord, ALockedDatabaseStillWritesTheEvent)
{
    // A first run creates the database; another connection then holds its write lock.
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
    SetDword(kStreamScan, "Enable", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_EQ(Warnings().size(), 1u);
}
// A database the product's user may not write (marked read-only, or its DACL or its folder's
// refusing the user) is opened as Windows opens it: nothing is stored, the product logs the
// failure with its code, and the event and the verb's result are as before.
TEST_F(StreamScanRecord, ADatabaseTheUserMayNotWriteStoresNothingAndSaysSo)
{
    const std::string database = std::string(kProductFolder) + "rxclevent.db";
    struct Case
    {
        const char* name;
        std::vector<std::string> refuse; // `winsim acl` arguments, none: the file is marked read-only
        const char* sqliteError;         // as the product logs it: opened for reading (8), not opened (14)
    } cases[] = {
        {"the database marked read-only", {}, "error code=[8]"},
        {"its DACL denies the user writing its data", {database, "/deny", "User:(WD,AD)"}, "error code=[8]"},
        {"its DACL denies the user everything", {database, "/deny", "User:F"}, "error code=[14]"},
        {"its folder denies the user adding a side file", {kProductFolder, "/deny", "User:(WD)"}, "error code=[14]"},
    };
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu); // the database and its first record
    ASSERT_EQ(Warnings().size(), 1u);
    EnableDebugLog();
    size_t events = Events().size(), rows = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDword(kStreamScan, "Enable", 1);
        const size_t logged = DebugLog().size();
        // The side files the read-only readings leave (empty), so that the run must make them.
        for (const char* side : {"-wal", "-shm"})
            std::filesystem::remove(Database().string() + side);
        if (c.refuse.empty())
            std::filesystem::permissions(Database(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        else
            ASSERT_EQ(Winsim({"acl", c.refuse[0], c.refuse[1], c.refuse[2]}).status, 0);
        EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
        EXPECT_EQ(Events().size(), ++events);
        EXPECT_EQ(Warnings().size(), rows) << "nothing is stored";
        const std::string log = DebugLog().substr(logged);
        EXPECT_NE(log.find(c.sqliteError), std::string::npos) << log;
        EXPECT_NE(log.find("*** EventLogHelper::WriteMsgToDB() - db_editor."), std::string::npos) << log;
        if (c.refuse.empty())
            std::filesystem::permissions(Database(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        else
            ASSERT_EQ(Winsim({"acl", c.refuse[0], "/remove", "User"}).status, 0);
        // Writable again (its side files made anew, as the refused run may have left them
        // read-only), the database takes the record the switch-off still owes, once.
        for (const char* side : {"-wal", "-shm"})
            std::filesystem::remove(Database().string() + side);
        EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
        EXPECT_EQ(Warnings().size(), ++rows);
        EXPECT_EQ(Events().size(), events);
    }
}

// A switch-off is recorded once, never not at all: a part of its recording that a run could
// not write (the record into a database locked by another process or marked read-only, the
// event without the event-log service) is written by the next run, on the fallback road as on
// the successful one, with the switch-off's time and identifiers; a record whose commit the
// run did not see (its mark could not be removed) gets the queue's duplicate answer. A third
// run finds nothing owed.
TEST_F(StreamScanRecord, EachPartOfTheRecordingIsMadeOnceByALaterRun)
{
    EXPECT_EQ(FailedUpdate(), 0x8004021Cu); // the database, with a first record
    sqlite3* other = nullptr;
    const std::string records = std::string(kStreamScan) + "\\SwitchOffRecords";
    // The one mark there is, as its key under HKLM.
    auto markKey = [&] {
        const std::string out = Winsim({"reg", "query", records}).output;
        const size_t at = out.find(records + "\\{");
        return at == std::string::npos ? std::string() : out.substr(at + 5, out.find_first_of("\r\n", at) - at - 5);
    };
    const struct
    {
        const char* name;
        std::function<void()> refuse, allow;
        int eventsFirst, rowsFirst; // what the failing run wrote
    } roads[] = {
        {"the database locked by another process",
         [&] {
             ASSERT_EQ(sqlite3_open(Database().c_str(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         },
         1, 0},
        {"the database marked read-only",
         [&] {
             std::filesystem::permissions(Database(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         [&] {
             std::filesystem::permissions(Database(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::add);
         },
         1, 0},
        {"the event log full", [&] { SetDword(kProductLog, "MaxSize", 1); }, [&] { DeleteValue(kProductLog, "MaxSize"); },
         0, 1},
        {"the mark cannot be removed after the commit",
         [&] {
             // Marks made below this key cannot be deleted by the Administrators.
             SetDword(records, "Probe", 1);
             DeleteValue(records, "Probe");
             auto r = Run("e2e_key_security", {records.substr(5), "D:P(A;OICI;KR;;;BA)(A;OICI;0x6;;;BA)(A;OICI;KA;;;SY)"});
             ASSERT_EQ(r.status, 0) << r.output;
         },
         [&] {
             for (const std::string& key : {markKey(), records.substr(5)})
                 if (!key.empty())
                 {
                     auto r = Run("e2e_key_security", {key, "D:(A;OICI;KA;;;BA)(A;OICI;KA;;;SY)"});
                     ASSERT_EQ(r.status, 0) << key << ": " << r.output;
                 }
         },
         1, 1},
    };
    for (bool fallbackAgain : {true, false})
        for (const auto& road : roads)
        {
            SCOPED_TRACE(std::string(road.name) + (fallbackAgain ? ", then the fallback again" : ", then a success"));
            SetDword(kStreamScan, "Enable", 1);
            const size_t events = Events().size(), rows = Warnings().size();
            road.refuse();
            EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
            road.allow();
            EXPECT_EQ(Events().size(), events + road.eventsFirst);
            EXPECT_EQ(Warnings().size(), rows + road.rowsFirst);
            const std::string switchOff = SwitchOffTime();

            if (fallbackAgain)
                EXPECT_EQ(FailedUpdate(), 0x8004021Cu);
            else
            {
                auto r = Winsim({"reg", "delete", "HKLM\\Software\\WinSim\\Standins\\KvPfwApi.dll", "/v", "Fail", "/f"});
                ASSERT_EQ(r.status, 0) << r.output;
                EXPECT_EQ(RunRXMdCt({"/UpdateQDXDriver"}).value_or(0xFFFFFFFF), 0u);
            }
            EXPECT_EQ(Events().size(), events + 1);
            ASSERT_EQ(Warnings().size(), rows + 1);
            pb::ClientLogData message;
            ASSERT_TRUE(message.ParseFromString(Warnings().back().msg));
            ASSERT_EQ(message.log_size(), 1);
            EXPECT_EQ(message.log(0).logged_time(), switchOff) << "the switch-off's own time";
            EXPECT_EQ(markKey(), "") << "nothing owed";

            EXPECT_EQ(RunRXMdCt({"/UpdateQDXDriver"}).value_or(0xFFFFFFFF), fallbackAgain ? 0x8004021Cu : 0u);
            EXPECT_EQ(Events().size(), events + 1);
            EXPECT_EQ(Warnings().size(), rows + 1);
        }
    // A run that ended between removing its mark and the key of the marks left that key empty:
    // the next run removes it.
    ASSERT_EQ(Winsim({"reg", "add", records, "/f"}).status, 0);
    EXPECT_EQ(RunRXMdCt({"/UpdateQDXDriver"}).value_or(0xFFFFFFFF), 0u);
    EXPECT_NE(Winsim({"reg", "query", records}).status, 0) << "no key of the marks is left";
}
} // namespace
