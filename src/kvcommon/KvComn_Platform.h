// Tests of the running Windows version by class code, and the native processor.
#pragma once

#include <windows.h>

namespace KvCommon::Platform
{
// The version data the class tests look at: platform, major and minor version from the basic
// record; build, service-pack major and product type from the extended record.
struct OsVersion
{
    DWORD platformId = 0; // 1 the Windows 95 family, 2 the NT family
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    WORD servicePackMajor = 0;
    BYTE productType = 0; // 1 workstation, 2 domain controller, 3 server
};

// True when the running system belongs to the class of the code (0 to 31); false for codes
// of 32 and above, and whenever reading the version data failed.
bool CheckOsType(const DWORD& code);
// True when reading the version data failed.
bool HasOsError();
// The error of the failed version read, 0 while none failed.
DWORD GetLastOsError();
// True when the running system belongs to the class of the code; else false with the kept
// error when reading the version data failed, or 50 (ERROR_NOT_SUPPORTED) in the error
// output, which may be null.
bool RequireOsType(const DWORD& code, DWORD* error);
// True when the native processor architecture is x64 (9).
bool IsNative64Bit();
// Forgets the version data this process read, so that the next test reads it again as a new
// process would: for the tests that change the machine's version.
void ForgetVersionData();

// Whether a system with this version data, on a 64-bit processor or not, belongs to the
// class of the code.
bool IsOsType(DWORD code, const OsVersion& version, bool native64Bit);
} // namespace KvCommon::Platform
