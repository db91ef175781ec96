// Inserts into the upload queue through UploadDataEditor::Execute (each in its own
// transaction, as the editor runs them) against raw prepared inserts with the same pragmas,
// schema and indexes, each also in its own transaction, on the host's SQLite. After the runs the program prints
// the editor's rate as a fraction of the raw rate.
#include "UploadDataEditor.h"

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const std::u16string kFolder = u"C:\\Program Files\\Korvalenti\\Brindlex";
const std::string kMessage(200, 'm');

std::filesystem::path HostFolder()
{
    return std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Program Files" / "Korvalenti" /
           "Brindlex";
}

// A record with a GUID of its own: the counter in its first field.
UploadDataRecord Record(uint32_t serial)
{
    UploadDataInfo info{};
    info.http_guid.Data1 = serial;
    info.http_guid.Data2 = 0xBE;
    info.type = 0x21000005;
    return UploadDataRecord(info, kMessage, false, u"");
}

void EditorInsert(benchmark::State& state)
{
    static uint32_t serial = 0;
    UploadDataEditor editor(kFolder, kFolder + u"\\editor.db");
    if (FAILED(editor.Initialize(0, 20)))
        state.SkipWithError("initialize failed");
    for (auto _ : state)
    {
        RX::DataTypes::InsertWarning command(Record(++serial));
        HRESULT hr = editor.Execute(&command);
        benchmark::DoNotOptimize(hr);
    }
    editor.Uninitialize();
}

void RawInsert(benchmark::State& state)
{
    static uint32_t serial = 0;
    sqlite3* db = nullptr;
    sqlite3_open((HostFolder() / "raw.db").string().c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS warning (id INTEGER PRIMARY KEY AUTOINCREMENT,http_guid TEXT UNIQUE "
                 "COLLATE NOCASE,type INTEGER,option INTEGER,cdlen INTEGER,msg BLOB,agent_pending INTEGER,"
                 "blocked_file_path TEXT)",
                 nullptr, nullptr, nullptr);
    // The editor's indexes, so that both sides write the same pages.
    sqlite3_exec(db,
                 "CREATE INDEX IF NOT EXISTS WARNING_PENDING_INDEX ON warning (agent_pending);"
                 "CREATE INDEX IF NOT EXISTS WARNING_GUID_INDEX ON warning (http_guid)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(db, "BEGIN TRANSACTION", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT TRANSACTION", -1, &commit, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO warning ( http_guid,type,option,cdlen,msg,agent_pending,blocked_file_path) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (auto _ : state)
    {
        const UploadDataRecord record = Record(++serial);
        const std::u16string guid = GuidToString(record.info.http_guid);
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text16(insert, 1, guid.data(), static_cast<int>(guid.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, static_cast<int>(record.info.type));
        sqlite3_bind_int(insert, 3, 0);
        sqlite3_bind_int(insert, 4, 0);
        sqlite3_bind_blob(insert, 5, record.msg.data(), static_cast<int>(record.msg.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, 0);
        sqlite3_bind_text16(insert, 7, u"", 0, SQLITE_TRANSIENT);
        int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        sqlite3_step(commit);
        sqlite3_reset(commit);
        benchmark::DoNotOptimize(rc);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// A database of 10 MB, capped there and full of information rows of one page each: the
// template that each purge run starts from.
constexpr int64_t kCap = 10 * 1024 * 1024;
const std::string kRowMessage(3000, 'i');

void MakeFullTemplate()
{
    UploadDataEditor editor(kFolder, kFolder + u"\\full.db");
    editor.Initialize(kCap, 0);
    for (uint32_t serial = 1;; ++serial)
    {
        UploadDataRecord record = Record(0x10000000 + serial);
        record.msg = kRowMessage;
        RX::DataTypes::InsertInformation command(record);
        if (editor.Execute(&command) != 0x00040200)
            break;
    }
    editor.Uninitialize();
}

// A fresh copy of the full database for one run.
void RestoreFull(const char* name)
{
    std::filesystem::copy_file(HostFolder() / "full.db", HostFolder() / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// A warning record that fits once one purge step has deleted 20 rows.
UploadDataRecord PurgeRecord()
{
    UploadDataRecord record = Record(0xABCDEF);
    record.msg.assign(15 * 3000, 'w');
    return record;
}

void EditorPurgeAndInsert(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreFull("purge.db");
        UploadDataEditor editor(kFolder, kFolder + u"\\purge.db");
        editor.Initialize(kCap, 20);
        RX::DataTypes::InsertWarning command(PurgeRecord());
        state.ResumeTiming();
        HRESULT hr = editor.Execute(&command);
        state.PauseTiming();
        if (hr != 0x00040200)
            state.SkipWithError("the purge did not make room");
        editor.Uninitialize();
        state.ResumeTiming();
    }
}

// The same step done by hand: the 20 oldest information rows deleted one by one and the
// record inserted, in one transaction.
void RawPurgeAndInsert(benchmark::State& state)
{
    const UploadDataRecord record = PurgeRecord();
    const std::u16string guid = GuidToString(record.info.http_guid);
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreFull("raw-purge.db");
        sqlite3* db = nullptr;
        sqlite3_open16((HostFolder() / "raw-purge.db").u16string().c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, ("PRAGMA max_page_count=" + std::to_string(kCap / 4096)).c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt *ids = nullptr, *erase = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(db, "SELECT id from information order by id LIMIT 20", -1, &ids, nullptr);
        sqlite3_prepare_v2(db, "DELETE from information WHERE id = ?", -1, &erase, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO warning ( http_guid,type,option,cdlen,msg,agent_pending,blocked_file_path) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        while (sqlite3_step(ids) == SQLITE_ROW)
        {
            sqlite3_bind_int64(erase, 1, sqlite3_column_int64(ids, 0));
            sqlite3_step(erase);
            sqlite3_reset(erase);
        }
        sqlite3_bind_text16(insert, 1, guid.data(), static_cast<int>(guid.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, static_cast<int>(record.info.type));
        sqlite3_bind_int(insert, 3, 0);
        sqlite3_bind_int(insert, 4, 0);
        sqlite3_bind_blob(insert, 5, record.msg.data(), static_cast<int>(record.msg.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, 0);
        sqlite3_bind_text16(insert, 7, u"", 0, SQLITE_TRANSIENT);
        int rc = sqlite3_step(insert);
        sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
        state.PauseTiming();
        if (rc != SQLITE_DONE)
            state.SkipWithError("the raw insert did not fit");
        sqlite3_finalize(ids);
        sqlite3_finalize(erase);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

BENCHMARK(EditorInsert);
BENCHMARK(RawInsert);
BENCHMARK(EditorPurgeAndInsert)->Iterations(20);
BENCHMARK(RawPurgeAndInsert)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    // The product's SQLite, as provisioning installs it.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info);
    std::filesystem::create_directories(HostFolder());
    std::filesystem::copy_file(info.dli_fname, HostFolder() / "sqlite3.dll");
    MakeFullTemplate();
    benchmark::Initialize(&argc, argv);
    // Time per insert, raw over editor: the editor's rate as a fraction of the raw rate.
    bench::RatioReporter reporter(
        {{"editor inserts per second / raw inserts per second", "RawInsert", "EditorInsert"},
         {"editor purge-and-insert time / raw deletes and insert", "EditorPurgeAndInsert/iterations:20",
          "RawPurgeAndInsert/iterations:20"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
