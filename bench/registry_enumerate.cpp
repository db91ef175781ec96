// Enumeration and key information at 10, 1,000 and 100,000 entries: one RegEnumKeyExW or
// RegEnumValueW step (the average over walks from index 0), a whole walk of the largest key,
// and RegQueryInfoKeyW, beside the baseline of the same seek as one prepared SQLite
// statement. After the runs the program prints each size's time as a ratio of the time at 10
// entries (the growth table), and the largest key's step as a ratio of the baseline.
#include <windows.h>

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <winsim/testing.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace
{
const int kSizes[] = {10, 1000, 100000};

std::u16string KeyPath(const char16_t* kind, int size)
{
    std::u16string path = u"Software\\Bench\\";
    path += kind;
    for (char c : std::to_string(size))
        path += static_cast<char16_t>(c);
    return path;
}

std::u16string Name(int i)
{
    std::u16string name = u"Entry";
    for (char c : std::to_string(i))
        name += static_cast<char16_t>(c);
    return name;
}

// A key with `size` subkeys and one with `size` values, made in one transaction each.
void Prepare(int size)
{
    HKEY keys = nullptr, values = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath(u"Keys", size).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &keys, nullptr);
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath(u"Values", size).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &values, nullptr);
    winsim::testing::WriteBatch transaction;
    for (int i = 0; i < size; ++i)
    {
        HKEY child = nullptr;
        RegCreateKeyExW(keys, Name(i).c_str(), 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr);
        RegCloseKey(child);
        DWORD data = static_cast<DWORD>(i);
        RegSetValueExW(values, Name(i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                       sizeof data);
    }
    transaction.Commit();
    RegCloseKey(keys);
    RegCloseKey(values);
}

HKEY OpenBenchKey(benchmark::State& state, const char16_t* kind)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyPath(kind, static_cast<int>(state.range(0))).c_str(), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        state.SkipWithError("open failed");
    return key;
}

void EnumKeyStep(benchmark::State& state)
{
    HKEY key = OpenBenchKey(state, u"Keys");
    DWORD index = 0;
    for (auto _ : state)
    {
        WCHAR name[64];
        DWORD size = 64;
        LSTATUS rc = RegEnumKeyExW(key, index++, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            index = 0;
        benchmark::DoNotOptimize(rc);
    }
    RegCloseKey(key);
}

void EnumValueStep(benchmark::State& state)
{
    HKEY key = OpenBenchKey(state, u"Values");
    DWORD index = 0;
    for (auto _ : state)
    {
        WCHAR name[64];
        DWORD size = 64, type = 0, data = 0, dataSize = sizeof data;
        LSTATUS rc = RegEnumValueW(key, index++, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&data),
                                   &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            index = 0;
        benchmark::DoNotOptimize(rc);
    }
    RegCloseKey(key);
}

void WholeSubkeyWalk(benchmark::State& state)
{
    HKEY key = OpenBenchKey(state, u"Keys");
    for (auto _ : state)
    {
        DWORD index = 0;
        WCHAR name[64];
        DWORD size = 64;
        while (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        {
            ++index;
            size = 64;
        }
        if (index != static_cast<DWORD>(state.range(0)))
            state.SkipWithError("walk ended early");
    }
    RegCloseKey(key);
}

void QueryInfo(benchmark::State& state)
{
    HKEY key = OpenBenchKey(state, u"Values");
    for (auto _ : state)
    {
        DWORD values = 0, maxName = 0, maxData = 0;
        LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                      &maxName, &maxData, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
    }
    RegCloseKey(key);
}

// The next subkey after the last one, by the index on (parent, upper), with one prepared
// statement reset between steps: what a step costs SQLite alone.
void SqliteSeekStep(benchmark::State& state)
{
    sqlite3* db = winsim::testing::MachineDatabase();
    sqlite3_stmt* parent = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM reg_key WHERE upper = 'KEYS100000'", -1, &parent, nullptr);
    long long parentId = sqlite3_step(parent) == SQLITE_ROW ? sqlite3_column_int64(parent, 0) : 0;
    sqlite3_finalize(parent);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT name, upper FROM reg_key WHERE parent = ? AND upper > ? ORDER BY upper LIMIT 1", -1,
            &st, nullptr) != SQLITE_OK)
        state.SkipWithError("prepare failed");
    std::string after;
    for (auto _ : state)
    {
        sqlite3_bind_int64(st, 1, parentId);
        sqlite3_bind_text(st, 2, after.data(), static_cast<int>(after.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            after.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                         static_cast<size_t>(sqlite3_column_bytes(st, 1)));
        else
            after.clear();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

BENCHMARK(SqliteSeekStep);
BENCHMARK(EnumKeyStep)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(EnumValueStep)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(QueryInfo)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(WholeSubkeyWalk)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

std::vector<bench::Ratio> GrowthTable()
{
    std::vector<bench::Ratio> ratios;
    for (const char* run : {"EnumKeyStep", "EnumValueStep", "QueryInfo"})
        for (int size : {1000, 100000})
            ratios.push_back({std::string(run) + " at " + std::to_string(size) + " / at 10",
                              std::string(run) + "/" + std::to_string(size), std::string(run) + "/10"});
    ratios.push_back({"EnumKeyStep at 100000 / SQLite seek", "EnumKeyStep/100000", "SqliteSeekStep"});
    return ratios;
}
} // namespace

int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    for (int size : kSizes)
        Prepare(size);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(GrowthTable());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
