// GetNativeSystemInfo and IsWow64Process: the machine is an x64 Windows whose programs are all
// 64-bit, whatever host processor runs it.
#include <sysinfoapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "core/handles.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace
{
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(LONG_PTR(-1));
constexpr ACCESS_MASK kQueryInformation = 0x0400;
constexpr ACCESS_MASK kQueryLimitedInformation = 0x1000;
} // namespace

void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    if (!lpSystemInfo)
        return;
    std::memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
    const DWORD processors = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    lpSystemInfo->dwPageSize = 4096;
    lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x00007FFFFFFEFFFFull);
    lpSystemInfo->dwActiveProcessorMask = processors == 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
    lpSystemInfo->dwNumberOfProcessors = processors;
    lpSystemInfo->dwProcessorType = PROCESSOR_AMD_X8664;
    lpSystemInfo->dwAllocationGranularity = 65536;
    lpSystemInfo->wProcessorLevel = 6;
}

BOOL IsWow64Process(HANDLE hProcess, PBOOL Wow64Process)
{
    if (!Wow64Process)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess != kCurrentProcess)
    {
        ACCESS_MASK access = 0;
        auto object = winsim::handles::Lookup(hProcess, &access);
        if (!object || std::strcmp(object->TypeName(), "Process") != 0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!(access & (kQueryInformation | kQueryLimitedInformation)))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    *Wow64Process = FALSE;
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", GetNativeSystemInfo);
WINSIM_EXPORT("kernel32.dll", IsWow64Process);
