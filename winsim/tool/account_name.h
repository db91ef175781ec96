// An account as the Windows tools show it: "WINSIM\User", "NT AUTHORITY\SYSTEM".
#pragma once

#include <winnt.h>

#include <string>

namespace winsim::tool
{
// DOMAIN\name of the SID; the SID's text when it names no account the machine knows.
std::string AccountName(PSID sid);
// The same for a SID's text ("S-1-5-18"); the text as it is when it is no SID.
std::string AccountNameOf(const std::string& sidText);
} // namespace winsim::tool
