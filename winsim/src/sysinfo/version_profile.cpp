#include "sysinfo/version_profile.h"

#include "core/settings.h"
#include "core/text.h"

namespace winsim::sysinfo
{
namespace
{
constexpr BYTE kWorkstation = 1;
constexpr BYTE kServer = 3;
constexpr WORD kSingleUserTs = 0x100;
constexpr WORD kTerminal = 0x10;
} // namespace

const std::vector<VersionProfile>& Profiles()
{
    static const std::vector<VersionProfile> profiles = {
        {"win10", u"Windows 10 Pro", 10, 0, 17134, u"", 0, kWorkstation, kSingleUserTs},
        {"win10-1709", u"Windows 10 Pro", 10, 0, 16299, u"", 0, kWorkstation, kSingleUserTs},
        {"server2019", u"Windows Server 2019 Standard", 10, 0, 17763, u"", 0, kServer, kTerminal | kSingleUserTs},
        {"win81", u"Windows 8.1 Pro", 6, 3, 9600, u"", 0, kWorkstation, kSingleUserTs},
        {"win8", u"Windows 8 Pro", 6, 2, 9200, u"", 0, kWorkstation, kSingleUserTs},
        {"win7", u"Windows 7 Professional", 6, 1, 7601, u"Service Pack 1", 1, kWorkstation, kSingleUserTs},
        {"vista", u"Windows Vista (TM) Business", 6, 0, 6002, u"Service Pack 2", 2, kWorkstation, kSingleUserTs},
        {"server2003", u"Microsoft Windows Server 2003", 5, 2, 3790, u"Service Pack 2", 2, kServer, kTerminal},
        {"xp", u"Microsoft Windows XP", 5, 1, 2600, u"Service Pack 3", 3, kWorkstation, kSingleUserTs},
        {"win2000", u"Microsoft Windows 2000", 5, 0, 2195, u"Service Pack 4", 4, kWorkstation, 0},
    };
    return profiles;
}

const VersionProfile* FindProfile(std::string_view name)
{
    for (const auto& p : Profiles())
        if (text::EqualNoCase(p.name, name))
            return &p;
    return nullptr;
}

bool ReadMachineVersion(bool extended, VersionProfile& version, DWORD& error)
{
    for (auto fault : {u"GetVersionEx", extended ? u"GetVersionExExtended" : nullptr})
    {
        if (!fault)
            continue;
        if (auto code = settings::Dword(u"Faults", fault); code && *code)
        {
            error = *code;
            return false;
        }
    }
    // The registry does not hold a version yet: every machine has the default profile.
    version = Profiles().front();
    error = 0;
    return true;
}
} // namespace winsim::sysinfo
