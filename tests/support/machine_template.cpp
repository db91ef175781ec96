#include "machine_template.h"

#include "programs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace rxtest
{
bool MachineTemplate::Settle() const
{
    if (Winsim({"server", "--stop"}, Folder()).status != 0)
        return false;
    // The server's end is the end of every program of the machine; the last of them may still
    // be closing the store when the stop is answered.
    for (int i = 0; i < 1000 && RunsOnMachine(Folder()); ++i) // 20 s at most
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !RunsOnMachine(Folder());
}

std::unique_ptr<TemporaryMachine> MachineTemplate::Copy() const
{
    auto copy = std::make_unique<TemporaryMachine>("rx-copy", false);
    if (!copy->Ok())
        return nullptr;
    // cp keeps what the machine keeps beside the bytes: modes and the files' security in their
    // extended attributes.
    const std::string command = "cp -a '" + Folder().string() + "/.' '" + copy->Folder().string() + "'";
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "cannot copy the machine %s\n", Folder().c_str());
        return nullptr;
    }
    return copy;
}
} // namespace rxtest
