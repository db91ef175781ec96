#include "KvComn_Platform.h"

#include "KvComn_Library.h"

namespace KvCommon::Platform
{
namespace
{
constexpr DWORD kWindows = 1;
constexpr DWORD kNt = 2;
constexpr WORD kUnknownArchitecture = 0xFFFF;

// The version data of this process, read once on first use.
struct VersionState
{
    bool basicRead = false;
    bool extendedRead = false;
    bool failed = false;
    DWORD keptError = 0;
    OsVersion version;
};

VersionState& State()
{
    static VersionState state;
    return state;
}

// Reads one record unless it was read before: true when this call read it. A failure is kept
// for good, on purpose: the record is not read again, so every later test answers false.
bool ReadOnce(VersionState& s, bool& read, LPOSVERSIONINFOW record)
{
    if (read)
        return false;
    read = true;
    if (::GetVersionExW(record))
        return true;
    s.failed = true;
    s.keptError = ::GetLastError();
    return false;
}

void ReadVersionData()
{
    VersionState& s = State();
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (ReadOnce(s, s.basicRead, &basic))
    {
        s.version.platformId = basic.dwPlatformId;
        s.version.majorVersion = basic.dwMajorVersion;
        s.version.minorVersion = basic.dwMinorVersion;
    }
    if (s.failed)
        return;
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (ReadOnce(s, s.extendedRead, reinterpret_cast<LPOSVERSIONINFOW>(&extended)))
    {
        s.version.buildNumber = extended.dwBuildNumber;
        s.version.servicePackMajor = extended.wServicePackMajor;
        s.version.productType = extended.wProductType;
    }
}

// NT, a.b or any later version.
bool AtLeast(const OsVersion& v, DWORD major, DWORD minor)
{
    return v.platformId == kNt && (v.majorVersion > major || (v.majorVersion == major && v.minorVersion >= minor));
}

bool IsNt(const OsVersion& v, DWORD major, DWORD minor)
{
    return v.platformId == kNt && v.majorVersion == major && v.minorVersion == minor;
}

// 5.2 or later, or 5.1 with at least that service pack.
bool XpServicePackOrLater(const OsVersion& v, WORD servicePack)
{
    return AtLeast(v, 5, 2) || (IsNt(v, 5, 1) && v.servicePackMajor >= servicePack);
}

// 6.1 or later, or 6.0 with at least that service pack.
bool VistaServicePackOrLater(const OsVersion& v, WORD servicePack)
{
    return AtLeast(v, 6, 1) || (IsNt(v, 6, 0) && v.servicePackMajor >= servicePack);
}
} // namespace

bool IsOsType(DWORD code, const OsVersion& v, bool native64Bit)
{
    const bool nt = v.platformId == kNt;
    const bool nt6Minor2 = nt && v.majorVersion == 6 && v.minorVersion >= 2;
    const bool nt10 = nt && v.majorVersion == 10;
    switch (code)
    {
    case 0: return v.platformId == kWindows && v.majorVersion == 4 && v.minorVersion == 90;
    case 1: return v.platformId == kWindows;
    case 2: return IsNt(v, 5, 0);
    case 3: return IsNt(v, 5, 2) && v.productType == VER_NT_SERVER;
    case 4: return IsNt(v, 5, 1) && v.productType == VER_NT_WORKSTATION;
    case 5: return IsNt(v, 5, 2) && v.productType == VER_NT_WORKSTATION;
    case 6: return (IsNt(v, 5, 1) || IsNt(v, 5, 2)) && v.productType == VER_NT_WORKSTATION;
    case 7: return IsNt(v, 6, 0) && !native64Bit;
    case 8: return IsNt(v, 6, 0) && native64Bit;
    case 9: return IsNt(v, 6, 0);
    case 10: return IsNt(v, 6, 1) && !native64Bit;
    case 11: return IsNt(v, 6, 1) && native64Bit;
    case 12: return IsNt(v, 6, 1);
    case 13: return nt6Minor2 && !native64Bit;
    case 14: return nt6Minor2 && native64Bit;
    case 15: return nt6Minor2;
    case 16: return nt10 && !native64Bit;
    case 17: return nt10 && native64Bit;
    case 18: return nt10;
    case 19: return nt;
    case 20: return AtLeast(v, 5, 0);
    case 21: return AtLeast(v, 5, 1);
    case 22: return XpServicePackOrLater(v, 1);
    case 23: return XpServicePackOrLater(v, 2);
    case 24: return XpServicePackOrLater(v, 3);
    case 25: return AtLeast(v, 6, 0);
    case 26: return VistaServicePackOrLater(v, 1);
    case 27: return VistaServicePackOrLater(v, 2);
    case 28: return AtLeast(v, 6, 1);
    case 29: return AtLeast(v, 6, 2);
    case 30: return AtLeast(v, 10, 0);
    case 31: return AtLeast(v, 10, 1) || (IsNt(v, 10, 0) && v.buildNumber >= 17134);
    default: return false;
    }
}

void ForgetVersionData()
{
    State() = VersionState();
}

bool CheckOsType(const DWORD& code)
{
    ReadVersionData();
    // A failure of either record leaves the data incomplete: no class is answered from it.
    if (HasOsError())
        return false;
    return IsOsType(code, State().version, IsNative64Bit());
}

bool HasOsError()
{
    return State().failed;
}

DWORD GetLastOsError()
{
    return State().keptError;
}

bool RequireOsType(const DWORD& code, DWORD* error)
{
    if (CheckOsType(code))
        return true;
    if (error)
        *error = HasOsError() ? GetLastOsError() : ERROR_NOT_SUPPORTED;
    return false;
}

bool IsNative64Bit()
{
    static WORD architecture = kUnknownArchitecture;
    if (architecture == kUnknownArchitecture)
    {
        // Bound at run time: a system without the call is asked again next time.
        Library::Base kernel32;
        void (*getNativeSystemInfo)(LPSYSTEM_INFO) = nullptr;
        if (!kernel32.Load(u"kernel32.dll", false) ||
            !kernel32.GetProcAddress(&getNativeSystemInfo, "GetNativeSystemInfo"))
            return false;
        SYSTEM_INFO info{};
        getNativeSystemInfo(&info);
        architecture = info.wProcessorArchitecture;
    }
    return architecture == PROCESSOR_ARCHITECTURE_AMD64;
}
} // namespace KvCommon::Platform
