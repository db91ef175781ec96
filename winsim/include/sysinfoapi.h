// System information: the machine's operating-system version and its processor.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

// The basic version record; dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) (276).
typedef struct _OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

// The extended version record; dwOSVersionInfoSize must be sizeof(OSVERSIONINFOEXW) (284).
typedef struct _OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SINGLEUSERTS 0x00000100

typedef struct _SYSTEM_INFO
{
    union {
        DWORD dwOemId;
        struct
        {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff
#define PROCESSOR_AMD_X8664 8664

// Fills the basic or the extended record, as its size field says, from the machine's version
// (HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion). Any other size fails with 122.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);

// The processor as the operating system sees it natively: x64 on this machine.
void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// Whether the process runs under WOW64: never on this machine, whose programs are all
// 64-bit. The handle needs PROCESS_QUERY_INFORMATION or PROCESS_QUERY_LIMITED_INFORMATION.
BOOL IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);

// The machine's system folder (C:\Windows\System32) and Windows folder (C:\Windows): the
// length copied without the terminator, or, when the buffer of uSize characters is too
// small, the size it needs with the terminator (and nothing copied).
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

// The current date and time in the machine's time zone (the host's), to the millisecond.
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// The current date and time in UTC, to the millisecond.
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// The current UTC time as a FILETIME: 100-nanosecond intervals since 1 January 1601.
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

#pragma GCC visibility pop
