#include "services/default_security.h"

namespace winsim::services
{
const std::string& ManagerSecurity()
{
    static const std::string none;
    return none;
}

std::string NewServiceSecurity()
{
    return {};
}
} // namespace winsim::services
