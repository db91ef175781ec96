// CreateFileW + CloseHandle of an existing file: on a drive without file security, on a file
// with a descriptor of its own, and on a file the host put four folders below the nearest
// descriptor (which the open works out from its folders). After the runs the program prints
// each as a ratio of the open without security, and that one as a ratio of a bare host open.
// Also LockFile + UnlockFile of one byte far past the end (the turn the trace library's writers
// take), alone and while another handle holds a lock of no bytes, as ratios of a bare host
// lock and unlock of that byte.
#include <windows.h>

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <winsim/testing.h>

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
    fs::create_directories(rxtest::MachineFolder() / "drive_d" / "Bench");
    std::ofstream(rxtest::MachineFolder() / "drive_d" / "Bench" / "plain.txt") << "x";
    winsim::testing::InitMachine();
    CreateDirectoryW(u"C:\\Bench", nullptr);
    HANDLE h = CreateFileW(u"C:\\Bench\\own.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
    fs::path deep = rxtest::MachineFolder() / "drive_c" / "Bench" / "a" / "b" / "c";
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
    fs::path host = rxtest::MachineFolder() / "drive_d" / "Bench" / "plain.txt";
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

constexpr DWORD kTurnOffsetHigh = 0x3FFFFFFF;

void HostLockOneByte(benchmark::State& state)
{
    fs::path host = rxtest::MachineFolder() / "drive_d" / "Bench" / "plain.txt";
    int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl = {};
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kTurnOffsetHigh) << 32;
    fl.l_len = 1;
    for (auto _ : state)
    {
        fl.l_type = F_WRLCK;
        ::fcntl(fd, F_OFD_SETLK, &fl);
        fl.l_type = F_UNLCK;
        ::fcntl(fd, F_OFD_SETLK, &fl);
    }
    ::close(fd);
}

void LockTurn(benchmark::State& state, bool besideLockOfNoBytes)
{
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE h = CreateFileW(u"C:\\Bench\\own.txt", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    HANDLE other = CreateFileW(u"C:\\Bench\\own.txt", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (besideLockOfNoBytes)
        LockFile(other, 0, 0, 0, 0);
    for (auto _ : state)
    {
        if (!LockFile(h, 0, kTurnOffsetHigh, 1, 0) || !UnlockFile(h, 0, kTurnOffsetHigh, 1, 0))
        {
            state.SkipWithError("lock failed");
            break;
        }
    }
    CloseHandle(other);
    CloseHandle(h);
}

void LockOneByte(benchmark::State& state)
{
    LockTurn(state, false);
}

void LockOneByteBesideLockOfNoBytes(benchmark::State& state)
{
    LockTurn(state, true);
}

BENCHMARK(HostOpen);
BENCHMARK(OpenWithoutSecurity);
BENCHMARK(OpenOwnDescriptor);
BENCHMARK(OpenHostPlaced);
BENCHMARK(HostLockOneByte);
BENCHMARK(LockOneByte);
BENCHMARK(LockOneByteBesideLockOfNoBytes);
} // namespace

int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    Prepare();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"open without security / host open", "OpenWithoutSecurity", "HostOpen"},
                                   {"open with its own descriptor / without security", "OpenOwnDescriptor",
                                    "OpenWithoutSecurity"},
                                   {"open of a host-placed file / without security", "OpenHostPlaced",
                                    "OpenWithoutSecurity"},
                                   {"lock and unlock / host lock and unlock", "LockOneByte", "HostLockOneByte"},
                                   {"lock and unlock beside a lock of no bytes / host lock and unlock",
                                    "LockOneByteBesideLockOfNoBytes", "HostLockOneByte"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
