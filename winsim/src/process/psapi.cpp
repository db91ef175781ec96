// psapi over the machine's process table: process ids and the image of a process.
#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <psapi.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "kernel/process_object.h"
#include "process/process_table.h"

#include <algorithm>
#include <cstring>

BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded)
{
    if (!lpidProcess || !lpcbNeeded)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<winsim::process::ProcessRecord> records;
    if (DWORD error = winsim::process::Snapshot(records); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    std::vector<DWORD> ids = {0, 4};
    for (const auto& r : records)
        ids.push_back(r.identity.pid);
    size_t fit = std::min(ids.size(), static_cast<size_t>(cb / sizeof(DWORD)));
    std::memcpy(lpidProcess, ids.data(), fit * sizeof(DWORD));
    *lpcbNeeded = static_cast<DWORD>(fit * sizeof(DWORD));
    return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    ACCESS_MASK access = 0;
    auto process = winsim::handles::LookupAs<winsim::kernel::ProcessRef>(hProcess, &access);
    if (!process || hModule)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!(access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!lpFilename || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    winsim::process::ProcessRecord record;
    if (DWORD error = winsim::process::RecordOf(hProcess, record); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return 0;
    }
    const auto& path = record.identity.imagePath;
    size_t n = std::min(path.size(), static_cast<size_t>(nSize - 1));
    std::memcpy(lpFilename, path.data(), n * sizeof(WCHAR));
    lpFilename[n] = u'\0';
    return static_cast<DWORD>(n);
}

BOOL K32EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded)
{
    return EnumProcesses(lpidProcess, cb, lpcbNeeded);
}

DWORD K32GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    return GetModuleFileNameExW(hProcess, hModule, lpFilename, nSize);
}

WINSIM_EXPORT("psapi.dll", EnumProcesses);
WINSIM_EXPORT("psapi.dll", GetModuleFileNameExW);
WINSIM_EXPORT("kernel32.dll", K32EnumProcesses);
WINSIM_EXPORT("kernel32.dll", K32GetModuleFileNameExW);
