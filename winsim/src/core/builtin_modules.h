// The machine's built-in system modules ("kernel32.dll", "advapi32.dll", ...): their exports
// are the layer's own functions, found by LoadLibraryW/GetProcAddress like any library's.
// Each API set registers what it exports where it defines it:
//
//     WINSIM_EXPORT("kernel32.dll", CreateMutexW);
//     WINSIM_EXPORT_AS("ntdll.dll", "NtClose", &NtCloseImpl);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winsim::builtin
{
bool Register(const char* module, const char* name, void* address);
// Makes a module exist even while nothing registers an export of it.
bool DeclareModule(const char* module);
// True when the file name (without folder, any case) is a built-in module.
bool IsModule(std::u16string_view fileName);
// The export, or null. Names of modules compare without case, names of exports exactly.
void* Find(std::u16string_view module, std::string_view name);
// Every built-in module's file name, as registered.
std::vector<std::string> Modules();
} // namespace winsim::builtin

#define WINSIM_EXPORT_AS(module, name, address)                                                   \
    static const bool WINSIM_BUILTIN_CONCAT(winsim_export_, __LINE__) =                             \
        ::winsim::builtin::Register(module, name, reinterpret_cast<void*>(address))
#define WINSIM_EXPORT(module, function) WINSIM_EXPORT_AS(module, #function, &function)
#define WINSIM_BUILTIN_CONCAT_INNER(a, b) a##b
#define WINSIM_BUILTIN_CONCAT(a, b) WINSIM_BUILTIN_CONCAT_INNER(a, b)
