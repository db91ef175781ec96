// What the installer's source files share: the Windows-version test of the driver set, the
// drivers' "Parameters" keys, and the registry read errors that only mean "not there".
#pragma once

#include <windows.h>

namespace FirewallInstaller
{
// The operating-system test for Windows 6.0 or later (the "kvlwf" and "kvwfp" drivers).
inline constexpr DWORD kOsVistaOrLater = 25;

inline constexpr WCHAR kLwfParameters[] = u"System\\CurrentControlSet\\Services\\kvlwf\\Parameters";
inline constexpr WCHAR kWfpParameters[] = u"System\\CurrentControlSet\\Services\\kvwfp\\Parameters";
inline constexpr WCHAR kCfwParameters[] = u"System\\CurrentControlSet\\Services\\KvCfw\\Parameters";

// A read that succeeded or found no key or value (the default was used).
inline bool IsReadOrMissing(DWORD dwError)
{
    return dwError == ERROR_SUCCESS || dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}
} // namespace FirewallInstaller
