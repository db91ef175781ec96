// The test library "TestLib.dll" and how a test puts files on its machine.
//
// TestLib.dll exports TestLib_Add(int, int) and TestLib_Calls() (its calls since it was
// loaded). Its DllMain fails DLL_PROCESS_ATTACH while the environment variable
// TESTLIB_FAIL_ATTACH holds a positive count, counting it down, and adds one to
// TESTLIB_DETACHED at each DLL_PROCESS_DETACH.
#pragma once

#include "programs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace rxtest
{
inline constexpr const char* kFailAttach = "TESTLIB_FAIL_ATTACH";
inline constexpr const char* kDetached = "TESTLIB_DETACHED";

// The host file behind C:\<folder>\<fileName> of the test's machine (WINSIM_PREFIX), with
// its folder created.
inline std::filesystem::path MachineFile(std::string_view folder, std::string_view fileName)
{
    std::string relative(folder);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::filesystem::path dir = MachineFolder() / "drive_c" / relative;
    std::filesystem::create_directories(dir);
    return dir / fileName;
}

inline std::u16string WindowsPath(std::string_view folder, std::string_view fileName)
{
    std::string path = "C:\\" + std::string(folder) + "\\" + std::string(fileName);
    return std::u16string(path.begin(), path.end()); // ASCII names only
}

// Copies TestLib.dll to C:\<folder>\<fileName> and returns that Windows path.
inline std::u16string InstallTestLib(std::string_view folder, std::string_view fileName = "TestLib.dll")
{
    std::filesystem::copy_file(BinDir() / "TestLib.dll",
                               MachineFile(folder, fileName),
                               std::filesystem::copy_options::overwrite_existing);
    return WindowsPath(folder, fileName);
}

// Writes a file of the given bytes to C:\<folder>\<fileName> and returns that Windows path.
inline std::u16string Place(std::string_view folder, std::string_view fileName, std::string_view bytes)
{
    std::ofstream(MachineFile(folder, fileName), std::ios::binary).write(bytes.data(), bytes.size());
    return WindowsPath(folder, fileName);
}
} // namespace rxtest
