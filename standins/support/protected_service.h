// The protected DACL with which the firewall's stand-ins register its service and drivers:
// the Administrators lack DELETE and SERVICE_CHANGE_CONFIG until the product lifts the
// protection; LocalSystem has every right.
#pragma once

#include <windows.h>

namespace standin
{
// The protected DACL in SDDL text.
inline constexpr const char16_t* kProtectedServiceSddl = u"D:P(A;;0xe01fd;;;BA)(A;;0xf01ff;;;SY)";

// Sets the protected DACL on a service opened with WRITE_DAC; the Windows error, or 0.
DWORD ProtectService(SC_HANDLE service);
} // namespace standin
