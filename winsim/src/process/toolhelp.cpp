// Tool-help snapshots over the machine's process table.
#include <errhandlingapi.h>
#include <handleapi.h>
#include <tlhelp32.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "process/process_table.h"

#include <algorithm>
#include <cstring>

namespace
{
class ProcessSnapshot : public winsim::KernelObject
{
public:
    const char* TypeName() const override { return "Snapshot"; }
    std::vector<PROCESSENTRY32W> entries;
    size_t next = 0; // the entry Process32NextW gives
};

PROCESSENTRY32W Entry(DWORD pid, DWORD parent, std::u16string_view exeFile)
{
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    e.th32ProcessID = pid;
    e.th32ParentProcessID = parent;
    e.cntThreads = 1;
    e.pcPriClassBase = 8; // normal priority
    size_t n = std::min(exeFile.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(e.szExeFile, exeFile.data(), n * sizeof(WCHAR));
    return e;
}

std::u16string_view FileName(std::u16string_view path)
{
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

BOOL Give(HANDLE hSnapshot, LPPROCESSENTRY32W lppe, bool first)
{
    auto snapshot = winsim::handles::LookupAs<ProcessSnapshot>(hSnapshot);
    if (!snapshot)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lppe || lppe->dwSize < sizeof(PROCESSENTRY32W))
    {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (first)
        snapshot->next = 0;
    if (snapshot->next >= snapshot->entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lppe = snapshot->entries[snapshot->next++];
    return TRUE;
}
} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD)
{
    if (!(dwFlags & TH32CS_SNAPPROCESS))
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<winsim::process::ProcessRecord> records;
    if (DWORD error = winsim::process::Snapshot(records); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<ProcessSnapshot>();
    snapshot->entries.push_back(Entry(0, 0, u"[System Process]"));
    snapshot->entries.push_back(Entry(4, 0, u"System"));
    for (const auto& r : records)
        snapshot->entries.push_back(Entry(r.identity.pid, r.identity.parentPid, FileName(r.identity.imagePath)));
    return winsim::handles::Insert(std::move(snapshot));
}

BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
    return Give(hSnapshot, lppe, true);
}

BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
    return Give(hSnapshot, lppe, false);
}

WINSIM_EXPORT("kernel32.dll", CreateToolhelp32Snapshot);
WINSIM_EXPORT("kernel32.dll", Process32FirstW);
WINSIM_EXPORT("kernel32.dll", Process32NextW);
