// What `winsim init` writes for the operating-system profile: the version of the profile that
// `--os NAME` names (by default Windows 10, build 17134, workstation).
#include "core/machine_init.h"
#include "sysinfo/version_profile.h"

#include <stdexcept>

namespace
{
void InitVersionProfile(const winsim::init::Options& options)
{
    using namespace winsim::sysinfo;
    const VersionProfile* profile = &Profiles().front();
    if (auto name = options.Value("os"))
    {
        profile = FindProfile(*name);
        if (!profile)
        {
            std::string names;
            for (const auto& p : Profiles())
                names += (names.empty() ? "" : ", ") + p.name;
            throw std::runtime_error("init: unknown --os '" + *name + "' (one of: " + names + ")");
        }
    }
    WriteMachineVersion(*profile);
}
} // namespace

WINSIM_INIT_STEP(30, InitVersionProfile, "os:");
