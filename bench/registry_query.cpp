// RegQueryValueExW of a DWORD on an open key, and open + query + close, against a plain
// SQLite point query of the same value in the same machine.db. After the runs the program
// prints both registry times as ratios of the SQLite query's.
#include <windows.h>

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <winsim/testing.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char16_t* const kPath = u"Software\\Bench\\Registry";
const char16_t* const kName = u"Value";

// The benchmark's key with its DWORD value.
void Prepare()
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    DWORD value = 42;
    RegSetValueExW(key, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void QueryOpenKey(benchmark::State& state)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        state.SkipWithError("open failed");
    for (auto _ : state)
    {
        DWORD value = 0, size = sizeof value, type = 0;
        LSTATUS rc = RegQueryValueExW(key, kName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
}

void OpenQueryClose(benchmark::State& state)
{
    for (auto _ : state)
    {
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value, type = 0;
        LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_QUERY_VALUE, &key);
        if (rc == ERROR_SUCCESS)
        {
            rc = RegQueryValueExW(key, kName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(value);
    }
}

// The same value read with one prepared statement, reset between reads.
void SqlitePointQuery(benchmark::State& state)
{
    sqlite3* db = winsim::testing::MachineDatabase();
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT v.type, v.data FROM reg_value v WHERE v.key = ? AND v.upper = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        state.SkipWithError("prepare failed");
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_QUERY_VALUE, &key);
    sqlite3_stmt* id = nullptr;
    sqlite3_prepare_v2(db, "SELECT key FROM reg_value WHERE upper = 'VALUE' LIMIT 1", -1, &id, nullptr);
    long long keyId = sqlite3_step(id) == SQLITE_ROW ? sqlite3_column_int64(id, 0) : 0;
    sqlite3_finalize(id);
    RegCloseKey(key);
    std::u16string upper = u"VALUE"; // kName as the machine stores it for lookups
    for (auto _ : state)
    {
        sqlite3_bind_int64(st, 1, keyId);
        sqlite3_bind_text16(st, 2, upper.data(), static_cast<int>(upper.size() * 2), SQLITE_STATIC);
        DWORD value = 0;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 1) == 4)
            value = *static_cast<const DWORD*>(sqlite3_column_blob(st, 1));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(value);
    }
    sqlite3_finalize(st);
}

BENCHMARK(QueryOpenKey);
BENCHMARK(OpenQueryClose);
BENCHMARK(SqlitePointQuery);
} // namespace

int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    Prepare();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(
        {{"RegQueryValueExW / SQLite point query", "QueryOpenKey", "SqlitePointQuery"},
         {"open + query + close / SQLite point query", "OpenQueryClose", "SqlitePointQuery"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
