// The older ATL security-descriptor helper the system uses for the process user's SID.
#pragma once

#include <windows.h>

namespace ATL
{
class CSecurityDescriptor
{
public:
    // The SID of the process token's user, copied into memory the caller frees with free().
    static HRESULT GetCurrentUserSID(PSID* ppSid);
};
} // namespace ATL
