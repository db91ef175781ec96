// Puts the test program kernel_probe on the test's machine under a Windows path (its folders
// created), so that the test can start it there like any program of the machine.
#pragma once

#include "core/paths.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace process_test
{
inline bool InstallProbe(std::u16string_view windowsPath)
{
    const char* bin = std::getenv("RX_BIN_DIR");
    std::filesystem::path host;
    DWORD error = 0;
    if (!bin || !winsim::paths::ToHost(windowsPath, host, error))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    return std::filesystem::copy_file(std::filesystem::path(bin) / "kernel_probe", host,
                                      std::filesystem::copy_options::overwrite_existing, ec);
}
} // namespace process_test
