// The test service "TestService.exe" and how a test installs it on its machine. See
// TestService.cpp for the behaviours its first argument picks.
#pragma once

#include "programs.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace rxtest
{
// Copies TestService.exe to C:\Services\TestService.exe of the test's machine
// (WINSIM_PREFIX) and returns that Windows path.
inline std::u16string InstallTestService()
{
    auto dir = MachineFolder() / "drive_c" / "Services";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(BinDir() / "TestService.exe", dir / "TestService.exe",
                               std::filesystem::copy_options::skip_existing); // it may be running
    return u"C:\\Services\\TestService.exe";
}
} // namespace rxtest
