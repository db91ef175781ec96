// GetProcAddress: a built-in module's registered exports, a library's own symbols, less
// what the machine's "MissingExports" setting takes away.
#include <libloaderapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "loader/elf_file.h"
#include "loader/missing_exports.h"
#include "loader/module_table.h"

#include <cstdint>

using namespace winsim::loader;

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    // Ordinals (a value below 0x10000 in place of a name) are exported by nothing here.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto missing = MissingExports(); // read before the loader lock: it goes to the registry
    auto lock = LockTable();
    Module* module = Find(hModule);
    if (!module)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* address = nullptr;
    if (!IsMissing(missing, module->fileName, lpProcName))
        address = module->kind == Module::Kind::Builtin ? winsim::builtin::Find(module->fileName, lpProcName)
                                                        : OwnSymbol(module->dl, lpProcName);
    if (!address)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

WINSIM_EXPORT("kernel32.dll", GetProcAddress);
