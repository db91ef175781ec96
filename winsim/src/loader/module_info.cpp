// GetModuleHandleW and GetModuleFileNameW: what the loader knows of a module already loaded.
#include <libloaderapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "loader/module_search.h"
#include "loader/module_table.h"

#include <algorithm>

using namespace winsim::loader;

HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    auto lock = LockTable();
    if (!lpModuleName)
        return HandleOf(Program());
    Location where;
    DWORD error = 0;
    if (!Locate(lpModuleName, false, where, error))
    {
        SetLastError(error);
        return nullptr;
    }
    return HandleOf(*where.module);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    auto lock = LockTable();
    Module* module = Find(hModule);
    if (!module || module->path.empty())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (nSize == 0 || !lpFilename)
    {
        SetLastError(nSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto& path = module->path;
    DWORD copied = static_cast<DWORD>(std::min<size_t>(path.size(), nSize - 1));
    std::copy_n(path.data(), copied, lpFilename);
    lpFilename[copied] = u'\0';
    if (copied < path.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return copied;
}

WINSIM_EXPORT("kernel32.dll", GetModuleHandleW);
WINSIM_EXPORT("kernel32.dll", GetModuleFileNameW);
