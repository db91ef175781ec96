// What the installer's source files share: the Windows-version test of the driver set, the
// drivers' "Parameters" keys and the settings each keeps across its reinstall, and the
// registry read errors that only mean "not there".
#pragma once

#include "KvComn_Platform.h"
#include "KvPfwInstallParam.h"

#include <windows.h>

#include <string>
#include <vector>

namespace FirewallInstaller
{
// The operating-system test for Windows 6.0 or later (the "kvlwf" and "kvwfp" drivers).
inline constexpr DWORD kOsVistaOrLater = 25;

inline constexpr WCHAR kLwfParameters[] = u"System\\CurrentControlSet\\Services\\kvlwf\\Parameters";
inline constexpr WCHAR kWfpParameters[] = u"System\\CurrentControlSet\\Services\\kvwfp\\Parameters";
inline constexpr WCHAR kCfwParameters[] = u"System\\CurrentControlSet\\Services\\KvCfw\\Parameters";

// A number of a driver's settings: its registry value, its field and the default of both.
struct DriverDword
{
    LPCWSTR pszName;
    DWORD KvPfwPreSetConfig::*pField;
    DWORD dwDefault;
};

// A driver of this Windows version: its service, its "Parameters" key, and the fields of the
// settings kept across its reinstall, in the order they are read (the numbers, then
// "TraceFilePath" with its registry type).
struct DriverSettings
{
    LPCWSTR pszService;
    LPCWSTR pszParameters;
    std::vector<DriverDword> dwords;
    std::u16string KvPfwPreSetConfig::*pTraceFilePath;
    DWORD KvPfwPreSetConfig::*pTraceFilePathType;
};

inline std::vector<DriverSettings> CurrentDrivers()
{
    using C = KvPfwPreSetConfig;
    if (KvCommon::Platform::CheckOsType(kOsVistaOrLater))
        return {{u"kvlwf", kLwfParameters, {{u"DebugCtrl", &C::LwfDebugCtrl, 0}}, &C::LwfTraceFilePath,
                 &C::LwfTraceFilePathType},
                {u"kvwfp", kWfpParameters, {{u"DebugCtrl", &C::WfpDebugCtrl, 0}}, &C::WfpTraceFilePath,
                 &C::WfpTraceFilePathType}};
    return {{u"KvCfw",
             kCfwParameters,
             {{u"MaxBootSessionCount", &C::MaxBootSessionCount, 2048},
              {u"MaxSessionCount", &C::MaxSessionCount, 2048},
              {u"DebugCtrl", &C::CfwDebugCtrl, 0}},
             &C::CfwTraceFilePath,
             &C::CfwTraceFilePathType}};
}

// A read that succeeded or found no key or value (the default was used).
inline bool IsReadOrMissing(DWORD dwError)
{
    return dwError == ERROR_SUCCESS || dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}
} // namespace FirewallInstaller
