// GetVersionExW over the machine's version profile.
#include <sysinfoapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "sysinfo/version_profile.h"

#include <algorithm>

BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation)
{
    if (!lpVersionInformation)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    const bool extended = size == sizeof(OSVERSIONINFOEXW);
    if (!extended && size != sizeof(OSVERSIONINFOW))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    winsim::sysinfo::VersionProfile version;
    DWORD error = 0;
    if (!winsim::sysinfo::ReadMachineVersion(extended, version, error))
    {
        SetLastError(error);
        return FALSE;
    }
    auto& basic = *lpVersionInformation;
    basic.dwMajorVersion = version.major;
    basic.dwMinorVersion = version.minor;
    basic.dwBuildNumber = version.build;
    basic.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::fill(std::begin(basic.szCSDVersion), std::end(basic.szCSDVersion), u'\0');
    std::copy_n(version.csdVersion.begin(), std::min<size_t>(version.csdVersion.size(), 127), basic.szCSDVersion);
    if (extended)
    {
        auto& ex = *reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation);
        ex.wServicePackMajor = version.servicePackMajor;
        ex.wServicePackMinor = 0;
        ex.wSuiteMask = version.productType == VER_NT_WORKSTATION ? VER_SUITE_SINGLEUSERTS
                                                                   : VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS;
        ex.wProductType = version.productType;
        ex.wReserved = 0;
    }
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", GetVersionExW);
