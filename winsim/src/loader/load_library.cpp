// LoadLibraryW and FreeLibrary: library files are dlopen'ed once per file and counted; the
// program and the built-in modules are always there.
#include <libloaderapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "files/file_security.h"
#include "loader/elf_file.h"
#include "loader/module_search.h"
#include "loader/module_table.h"

#include <dlfcn.h>


namespace winsim::loader
{
namespace
{
constinit StartList<LibraryLoadHook, 8> g_libraryLoadHooks{"library-load hooks"};
} // namespace

WINSIM_AT_START bool AddLibraryLoadHook(LibraryLoadHook hook)
{
    g_libraryLoadHooks.Add(hook);
    return true;
}

void RunLibraryLoadHooks(std::u16string_view fileName, void* dl)
{
    for (auto hook : g_libraryLoadHooks)
        hook(fileName, dl);
}

namespace
{
// Loads a library file not yet in the table and runs its DllMain.
Module* LoadFile(const Location& where, DWORD& error)
{
    auto id = IdOf(where.host);
    if (!id)
    {
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    if ((error = files::CheckExecute(where.host)) != ERROR_SUCCESS)
        return nullptr;
    if (!IsLoadableElf(where.host))
    {
        error = ERROR_BAD_EXE_FORMAT;
        return nullptr;
    }
    const std::u16string fileName = where.path.substr(where.path.rfind(u'\\') + 1);
    RunLibraryLoadHooks(fileName, nullptr);
    void* dl = dlopen(where.host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl)
    {
        error = DlopenError(dlerror());
        return nullptr;
    }
    RunLibraryLoadHooks(fileName, dl);
    auto module = std::make_unique<Module>();
    module->kind = Module::Kind::Library;
    module->path = where.path;
    module->fileName = fileName;
    module->dl = dl;
    module->file = *id;
    module->refs = 1;
    module->entry = reinterpret_cast<DllMainFunction>(OwnSymbol(dl, "DllMain"));
    Module& loaded = Insert(std::move(module));
    if (loaded.entry && !loaded.entry(HandleOf(loaded), DLL_PROCESS_ATTACH, nullptr))
    {
        // As on Windows: a failed attach is followed by the detach, then the unload.
        loaded.entry(HandleOf(loaded), DLL_PROCESS_DETACH, nullptr);
        Unload(loaded);
        error = ERROR_DLL_INIT_FAILED;
        return nullptr;
    }
    return &loaded;
}
} // namespace
} // namespace winsim::loader

using namespace winsim::loader;

HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (!lpLibFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto lock = LockTable();
    Location where;
    DWORD error = 0;
    if (!Locate(lpLibFileName, true, where, error))
    {
        SetLastError(error);
        return nullptr;
    }
    Module* module = where.module;
    if (module && module->kind == Module::Kind::Library)
        ++module->refs;
    if (!module)
        module = LoadFile(where, error);
    if (!module)
    {
        SetLastError(error);
        return nullptr;
    }
    return HandleOf(*module);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    auto lock = LockTable();
    Module* module = hLibModule ? Find(hLibModule) : nullptr;
    if (!module)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (module->kind != Module::Kind::Library || --module->refs > 0)
        return TRUE;
    if (module->entry)
        module->entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
    Unload(*module);
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", LoadLibraryW);
WINSIM_EXPORT("kernel32.dll", FreeLibrary);
