// Puts the test program kernel_probe on the test's machine under a Windows path (its folders
// created), so that the test can start it there like any program of the machine.
#pragma once

#include "programs.h"

#include <winsim/testing.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace rxtest
{
inline bool InstallProbe(std::u16string_view windowsPath)
{
    std::filesystem::path host;
    DWORD error = 0;
    if (!winsim::testing::HostPath(windowsPath, host, error))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    // Copied beside it and renamed over it: a probe an earlier test started may still run
    // from that file, which cannot be written then.
    std::filesystem::path copy = host;
    copy += ".new";
    if (!std::filesystem::copy_file(BinDir() / "kernel_probe", copy, std::filesystem::copy_options::overwrite_existing,
                                    ec))
        return false;
    std::filesystem::rename(copy, host, ec);
    return !ec;
}
} // namespace rxtest
