// A fresh machine with the product installed by scripts/provision, and RXMdCt run on it as the
// installer runs it.
#pragma once

#include "machine_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rxtest
{
// An exit code as "0x%08X", "none" when there was none.
std::string Hex(std::optional<uint32_t> code);

class ProductTest : public MachineTest
{
protected:
    void SetUp() override;

    struct RunAs
    {
        std::optional<int> session;
        std::optional<std::string> user;
    };
    // Runs the installed RXMdCt.exe with the arguments; its full 32-bit exit code, or nothing
    // (with a test failure) when `winsim run` printed none.
    std::optional<uint32_t> RunRXMdCt(const std::vector<std::string>& args, const RunAs& as = {});

    // `winsim reg add KEY /v NAME /t REG_DWORD /d VALUE /f` and its delete.
    void SetDword(const std::string& key, const std::string& name, uint32_t value);
    void DeleteValue(const std::string& key, const std::string& name);
    // The pid (the Linux one, which is the machine's) of the first process of the machine
    // whose image ends with the name, as `winsim ps` lists it; 0 when none runs.
    int ProcessOf(const std::string& image);
    // A machine fault of HKLM\Software\WinSim\Faults on or off.
    void SetFault(const std::string& name, bool on);
    // Switches the program's debug log on for the interactive session, at every level, and
    // reads what it wrote into the installation folder.
    void EnableDebugLog();
    std::string DebugLog();

    static constexpr const char* kProductFolder = "C:\\Program Files\\Korvalenti\\Brindlex\\";
};
} // namespace rxtest
