// xDlOpen, xDlError, xDlSym and xDlClose under the machine's rules.
#include <errhandlingapi.h>
#include <libloaderapi.h>

#include "core/guarded.h"
#include "core/host_vfs.h"
#include "core/text.h"
#include "sqlite/machine_methods.h"
#include "sqlite/machine_names.h"

#include <cstdio>
#include <cstring>

namespace winsim::sqlite
{
void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xDlOpen(vfs, name);
    HMODULE library = nullptr;
    Guarded("sqlite", "xDlOpen", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
        const bool byName = name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !IsWindowsPath(name);
        const auto path = byName ? std::optional<std::u16string>(text::FromUtf8(name)) : MachineName(name);
        if (!path)
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return DWORD{ERROR_MOD_NOT_FOUND};
        }
        library = LoadLibraryW(path->c_str());
        return library ? DWORD{ERROR_SUCCESS} : GetLastError();
    });
    return library;
}

void DlError(sqlite3_vfs* vfs, int size, char* out)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xDlError(vfs, size, out);
    if (size > 0)
        std::snprintf(out, static_cast<size_t>(size), "cannot load the library: Windows error %lu",
                      static_cast<unsigned long>(GetLastError()));
}

void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xDlSym(vfs, library, symbol);
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(library), symbol);
    void (*function)(void) = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

void DlClose(sqlite3_vfs* vfs, void* library)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xDlClose(vfs, library);
    FreeLibrary(static_cast<HMODULE>(library));
}
} // namespace winsim::sqlite
