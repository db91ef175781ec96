#include "core/builtin_modules.h"

#include "core/text.h"

#include <algorithm>
#include <span>

// Where the linker puts the start and end of the entries of all WINSIM_EXPORT lines.
extern "C" const winsim::builtin::Export* const __start_winsim_exports[] __attribute__((visibility("hidden")));
extern "C" const winsim::builtin::Export* const __stop_winsim_exports[] __attribute__((visibility("hidden")));

namespace winsim::builtin
{
namespace
{
std::span<const Export* const> Table()
{
    return {__start_winsim_exports, __stop_winsim_exports};
}

bool ModuleIs(const Export& entry, std::u16string_view fileName)
{
    const std::string_view module = entry.module;
    if (module.size() != fileName.size())
        return false;
    return std::equal(module.begin(), module.end(), fileName.begin(), [](char a, char16_t b) {
        return text::UpperChar(static_cast<unsigned char>(a)) == text::UpperChar(b);
    });
}
} // namespace

bool IsModule(std::u16string_view fileName)
{
    return std::any_of(Table().begin(), Table().end(), [&](const Export* e) { return ModuleIs(*e, fileName); });
}

void* Find(std::u16string_view module, std::string_view name)
{
    for (const Export* e : Table())
        if (e->name && e->name == name && ModuleIs(*e, module))
            return const_cast<void*>(e->address);
    return nullptr;
}

std::vector<std::string> Modules()
{
    std::vector<std::string> names;
    for (const Export* e : Table())
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return text::EqualNoCase(n, e->module); }))
            names.push_back(e->module);
    return names;
}
} // namespace winsim::builtin
