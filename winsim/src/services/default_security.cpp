#include "services/default_security.h"

#include <sddl.h>
#include <securitybaseapi.h>
#include <winbase.h>

namespace winsim::services
{
namespace
{
// The self-relative form of an SDDL text of the layer's own (empty when it does not parse).
std::string FromSddl(const char16_t* sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, &size))
        return {};
    std::string bytes(static_cast<const char*>(sd), size);
    LocalFree(sd);
    return bytes;
}
} // namespace

const std::string& ManagerSecurity()
{
    static const std::string sd = FromSddl(u"D:(A;;CC;;;AU)(A;;CCLCRPRC;;;IU)(A;;CCLCRPRC;;;SU)"
                                           u"(A;;CCLCRPWPRC;;;SY)(A;;KA;;;BA)");
    return sd;
}

std::string NewServiceSecurity()
{
    static const std::string sd = FromSddl(u"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"
                                           u"(A;;CCLCSWLOCRRC;;;IU)(A;;CCLCSWLOCRRC;;;SU)");
    return sd;
}
} // namespace winsim::services
