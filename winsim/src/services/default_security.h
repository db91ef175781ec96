// The security descriptors the manager gives: its own, checked by OpenSCManagerW, and the
// one every new service gets, as Windows gives them: LocalSystem and the Administrators
// may do everything, interactive and service logons may query and interrogate, and
// authenticated users may connect to the manager and read it.
#pragma once

#include <string>

namespace winsim::services
{
// Self-relative descriptors (empty: none, which grants everything).
const std::string& ManagerSecurity();
std::string NewServiceSecurity();
} // namespace winsim::services
