// KVBMSRV.exe: the engine's service "KVBMServer". It starts, runs and stops, with the
// behaviours every service stand-in shares; while it runs it forgets the exclusion of a
// process it sees end (one killed before it readmitted itself), so that a later process
// given that id does not run excluded.
#include "engine_exclusions.h"
#include "service_program.h"

#include <chrono>
#include <thread>

namespace
{
// In the host's time, not the machine's: a machine on a fast clock would otherwise have the
// engine look at its list without pause. The stop is noticed within a step.
constexpr auto kStep = std::chrono::milliseconds(20);
constexpr int kStepsPerLook = 25;

void WatchExclusions(standin::ServiceProgram& service)
{
    for (int step = 0; ::WaitForSingleObject(service.StopRequested(), 0) == WAIT_TIMEOUT; ++step)
    {
        if (step % kStepsPerLook == 0)
            standin::DropEndedExclusions(service.Settings());
        std::this_thread::sleep_for(kStep);
    }
}
} // namespace

int main()
{
    return standin::ServiceProgram(STANDIN_FILE_NAME).Run(WatchExclusions);
}
