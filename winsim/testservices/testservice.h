// The test service "TestService.exe" and how a test installs it on its machine. See
// TestService.cpp for the behaviours its first argument picks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace winsim::testservice
{
// Copies TestService.exe to C:\Services\TestService.exe of the test's machine
// (WINSIM_PREFIX) and returns that Windows path.
inline std::u16string Install()
{
    auto dir = std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Services";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(WINSIM_TESTSERVICE_PATH, dir / "TestService.exe",
                               std::filesystem::copy_options::skip_existing); // it may be running
    return u"C:\\Services\\TestService.exe";
}
} // namespace winsim::testservice
