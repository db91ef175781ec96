// Lines per second through the debug log with every level on and KvDbg64.dll writing them to
// its file, against fwrite of the same finished lines to a host file; and the cost of a trace
// call whose level is masked off. Runs on a machine of its own in a temporary folder.
#include "KvComn_DebugLog.h"
#include "KvComn_DebugLogLine.h"

#include <windows.h>

#include <winsim/testing.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
namespace Level = KvCommon::TraceLevel;

constexpr char16_t kKey[] = u"Software\\Bench\\DebugLog";
constexpr char16_t kName[] = u"KvCommon::Storage::Registry::QueryValue";
// Not one of the five levels, so outside the mask of all five.
constexpr DWORD kMaskedLevel = 0x20000;

void SetValue(const char16_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kKey) + u"\\InteractiveSession";
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

fs::path Prefix()
{
    return fs::path(std::getenv("WINSIM_PREFIX"));
}

// The library in C:\Bench and the log on at every level into C:\Bench\Logs.
bool StartLog()
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::create_directories(Prefix() / "drive_c" / "Bench");
    fs::copy_file(bin / "KvDbg64.dll", Prefix() / "drive_c" / "Bench" / "KvDbg64.dll",
                  fs::copy_options::overwrite_existing);
    const DWORD enable = 1;
    const DWORD level = Level::EnterLeave | Level::Fact | Level::Failure | Level::Detail | Level::Fine;
    const std::u16string folder = u"C:\\Bench\\Logs";
    SetValue(u"Enable", REG_DWORD, &enable, sizeof enable);
    SetValue(u"Level", REG_DWORD, &level, sizeof level);
    SetValue(u"LogFolder", REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * 2));
    return KvCommon::InitializeDebugLog(u"C:\\Bench", u"RXMdCt", KvCommon::Storage::Key(HKEY_LOCAL_MACHINE, kKey));
}

void TraceToFile(benchmark::State& state)
{
    const DWORD levels[] = {Level::EnterLeave, Level::Fact, Level::Failure, Level::Detail, Level::Fine};
    size_t i = 0;
    for (auto _ : state)
    {
        const bool written = KVTRACE(levels[i++ % 5], u"*** %s() - dwType=[%u] cbData=[%d] failed. [0x%08x]", kName, 4u,
                                     -17, 0x80040201u);
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations());
}

void FwriteFinishedLines(benchmark::State& state)
{
    SYSTEMTIME time{};
    GetLocalTime(&time);
    const std::u16string wide = KvCommon::DebugLogLine::Build(
        time, GetCurrentProcessId(), GetCurrentThreadId(), Level::Failure, u"RXMdCt",
        u"*** KvCommon::Storage::Registry::QueryValue() - dwType=[4] cbData=[-17] failed. [0x80040201]", __FILE__,
        __LINE__);
    const std::string line(wide.begin(), wide.end()); // ASCII
    const fs::path path = Prefix() / "fwrite.log";
    FILE* file = std::fopen(path.c_str(), "ab");
    for (auto _ : state)
        benchmark::DoNotOptimize(std::fwrite(line.data(), 1, line.size(), file));
    std::fclose(file);
    state.SetItemsProcessed(state.iterations());
}

void MaskedOffCall(benchmark::State& state)
{
    for (auto _ : state)
    {
        const bool written = KVTRACE(kMaskedLevel, u"*** %s() - dwType=[%u] failed. [0x%08x]", kName, 4u, 0x80040201u);
        benchmark::DoNotOptimize(written);
    }
}

BENCHMARK(TraceToFile);
BENCHMARK(FwriteFinishedLines);
BENCHMARK(MaskedOffCall);
} // namespace

int main(int argc, char** argv)
{
    std::string created;
    if (!std::getenv("WINSIM_PREFIX"))
    {
        char pattern[] = "/tmp/winsim-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        created = pattern;
        setenv("WINSIM_PREFIX", pattern, 1);
        winsim::testing::MakeAccounts(u"User", true);
    }
    if (!StartLog())
    {
        std::fprintf(stderr, "the debug log did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KvCommon::UninitializeDebugLog();
    if (!created.empty())
    {
        std::error_code ec;
        fs::remove_all(created, ec);
    }
    return 0;
}
