#include "core/builtin_modules.h"

#include "core/text.h"

#include <map>
#include <string>

namespace winsim::builtin
{
namespace
{
struct ModuleExports
{
    std::string fileName;
    std::map<std::string, void*, std::less<>> exports;
};

std::map<std::u16string, ModuleExports>& Table()
{
    static std::map<std::u16string, ModuleExports> table; // keyed by upper-case file name
    return table;
}
} // namespace

bool DeclareModule(const char* module)
{
    auto& entry = Table()[text::Upper(text::FromUtf8(module))];
    entry.fileName = module;
    return true;
}

bool Register(const char* module, const char* name, void* address)
{
    DeclareModule(module);
    Table()[text::Upper(text::FromUtf8(module))].exports[name] = address;
    return true;
}

bool IsModule(std::u16string_view fileName)
{
    return Table().count(text::Upper(fileName)) != 0;
}

void* Find(std::u16string_view module, std::string_view name)
{
    auto it = Table().find(text::Upper(module));
    if (it == Table().end())
        return nullptr;
    auto e = it->second.exports.find(name);
    return e == it->second.exports.end() ? nullptr : e->second;
}

std::vector<std::string> Modules()
{
    std::vector<std::string> names;
    for (auto& [key, m] : Table())
        names.push_back(m.fileName);
    return names;
}
} // namespace winsim::builtin
