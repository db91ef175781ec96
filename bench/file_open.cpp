// CreateFileW + CloseHandle of an existing file: on a drive without file security, on a file
// with a descriptor of its own, and on a file the host put four folders below the nearest
// descriptor (which the open works out from its folders). After the runs the program prints
// each as a ratio of the open without security, and that one as a ratio of a bare host open.
#include <windows.h>

#include "core/machine.h"
#include "files/default_folders.h"
#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

void Prepare()
{
    fs::create_directories(winsim::machine::Prefix() / "drive_d" / "Bench");
    std::ofstream(winsim::machine::Prefix() / "drive_d" / "Bench" / "plain.txt") << "x";
    winsim::files::CreateDefaultFolders();
    CreateDirectoryW(u"C:\\Bench", nullptr);
    HANDLE h = CreateFileW(u"C:\\Bench\\own.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
    fs::path deep = winsim::machine::DriveRoot('C') / "Bench" / "a" / "b" / "c";
    fs::create_directories(deep);
    std::ofstream(deep / "copied.txt") << "x";
}

void Open(benchmark::State& state, const char16_t* path)
{
    for (auto _ : state)
    {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
        {
            state.SkipWithError("open failed");
            break;
        }
        CloseHandle(h);
    }
}

void HostOpen(benchmark::State& state)
{
    fs::path host = winsim::machine::Prefix() / "drive_d" / "Bench" / "plain.txt";
    for (auto _ : state)
    {
        int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(fd);
        ::close(fd);
    }
}

void OpenWithoutSecurity(benchmark::State& state)
{
    Open(state, u"D:\\Bench\\plain.txt");
}

void OpenOwnDescriptor(benchmark::State& state)
{
    Open(state, u"C:\\Bench\\own.txt");
}

void OpenHostPlaced(benchmark::State& state)
{
    Open(state, u"C:\\Bench\\a\\b\\c\\copied.txt");
}

BENCHMARK(HostOpen);
BENCHMARK(OpenWithoutSecurity);
BENCHMARK(OpenOwnDescriptor);
BENCHMARK(OpenHostPlaced);
} // namespace

int main(int argc, char** argv)
{
    bench::TemporaryMachine machine;
    if (!machine.Ok())
        return 2;
    Prepare();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"open without security / host open", "OpenWithoutSecurity", "HostOpen"},
                                   {"open with its own descriptor / without security", "OpenOwnDescriptor",
                                    "OpenWithoutSecurity"},
                                   {"open of a host-placed file / without security", "OpenHostPlaced",
                                    "OpenWithoutSecurity"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
