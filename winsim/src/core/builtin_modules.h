// The machine's built-in system modules ("kernel32.dll", "advapi32.dll", ...): their exports
// are the layer's own functions, found by LoadLibraryW/GetProcAddress like any library's.
// Each API set names what it exports where it defines it:
//
//     WINSIM_EXPORT("kernel32.dll", CreateMutexW);
//     WINSIM_EXPORT_AS("ntdll.dll", "NtClose", &NtCloseImpl);
//
// Each line adds one constant entry to the library's export table (a section of its own that
// the linker gathers), so nothing is filled in when a program starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winsim::builtin
{
// One entry of the table; a module that exists without exports has an entry with no name.
struct Export
{
    const char* module;
    const char* name;
    const void* address;
};

// True when the file name (without folder, any case) is a built-in module.
bool IsModule(std::u16string_view fileName);
// The export, or null. Names of modules compare without case, names of exports exactly.
void* Find(std::u16string_view module, std::string_view name);
// Every built-in module's file name, as written in the table, once each.
std::vector<std::string> Modules();
} // namespace winsim::builtin

// The section holds one pointer per entry: pointers keep the stride that the table is read
// with, whatever alignment the compiler gives the entries themselves.
#define WINSIM_BUILTIN_ENTRY(id, module, name, address)                                             \
    static const ::winsim::builtin::Export WINSIM_BUILTIN_CONCAT(id, __LINE__) = {module, name, address}; \
    __attribute__((used, section("winsim_exports"))) static const ::winsim::builtin::Export* const        \
        WINSIM_BUILTIN_CONCAT(id##_entry, __LINE__) = &WINSIM_BUILTIN_CONCAT(id, __LINE__)
#define WINSIM_EXPORT_AS(module, name, address)                                                   \
    WINSIM_BUILTIN_ENTRY(winsim_export_, module, name, reinterpret_cast<const void*>(address))
#define WINSIM_EXPORT(module, function) WINSIM_EXPORT_AS(module, #function, &function)
// A module that exists even while the layer exports nothing of it.
#define WINSIM_BUILTIN_MODULE(module) WINSIM_BUILTIN_ENTRY(winsim_module_, module, nullptr, nullptr)
#define WINSIM_BUILTIN_CONCAT_INNER(a, b) a##b
#define WINSIM_BUILTIN_CONCAT(a, b) WINSIM_BUILTIN_CONCAT_INNER(a, b)
