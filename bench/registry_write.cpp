// RegSetValueExW of a DWORD on an open key against a plain SQLite program doing the same
// upsert of the same row, one transaction each, in a copy of the same machine.db opened with
// the pragmas the machine used before its log kept its blocks (WAL, synchronous NORMAL,
// journal_size_limit 0). After the runs the program prints the registry's time as a ratio of
// the SQLite write's.
#include <windows.h>

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <winsim/testing.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace
{
const char16_t* const kPath = u"Software\\Bench\\Registry";
const char16_t* const kName = u"Value";

std::filesystem::path g_plainCopy;

void SetDword(benchmark::State& state)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        state.SkipWithError("create failed");
    DWORD value = 0;
    for (auto _ : state)
    {
        ++value;
        LSTATUS rc = RegSetValueExW(key, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        if (rc != ERROR_SUCCESS)
            state.SkipWithError("RegSetValueExW failed");
    }
    RegCloseKey(key);
}

// Runs a statement prepared once; false when it failed.
bool Run(sqlite3_stmt* st)
{
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SqliteUpsert(benchmark::State& state)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_plainCopy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        state.SkipWithError("open failed");
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA journal_size_limit=0; PRAGMA synchronous=NORMAL;", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* id = nullptr;
    sqlite3_prepare_v2(db, "SELECT key FROM reg_value WHERE upper = 'VALUE' LIMIT 1", -1, &id, nullptr);
    long long keyId = sqlite3_step(id) == SQLITE_ROW ? sqlite3_column_int64(id, 0) : 0;
    sqlite3_finalize(id);
    sqlite3_stmt *begin = nullptr, *upsert = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO reg_value(key, name, upper, type, data) VALUES(?, 'Value', 'VALUE', 4, ?)"
                       " ON CONFLICT(key, upper) DO UPDATE SET type = excluded.type, data = excluded.data",
                       -1, &upsert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    if (!keyId || !begin || !upsert || !commit)
        state.SkipWithError("prepare failed");
    DWORD value = 0;
    for (auto _ : state)
    {
        ++value;
        sqlite3_bind_int64(upsert, 1, keyId);
        sqlite3_bind_blob(upsert, 2, &value, sizeof value, SQLITE_STATIC);
        if (!Run(begin) || !Run(upsert) || !Run(commit))
        {
            state.SkipWithError("write failed");
            break;
        }
    }
    for (sqlite3_stmt* st : {begin, upsert, commit})
        sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

BENCHMARK(SetDword);
BENCHMARK(SqliteUpsert);
} // namespace

int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    // The key and its value, then the plain copy of the machine's database beside it.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    DWORD value = 42;
    RegSetValueExW(key, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    g_plainCopy = machine.Folder() / "plain.db";
    const std::string copy = "VACUUM INTO '" + g_plainCopy.string() + "'";
    if (sqlite3_exec(winsim::testing::MachineDatabase(), copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return 2;
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"RegSetValueExW / SQLite upsert", "SetDword", "SqliteUpsert"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
