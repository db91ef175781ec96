#include "loader/module_table.h"

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/paths.h"
#include "core/process_context.h"
#include "core/text.h"
#include "loader/system_folder.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace winsim::loader
{
namespace
{
struct State
{
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<Module>> modules;
};

State& Table()
{
    static State* state = new State; // never destroyed: libraries may unload at exit
    return *state;
}

bool InsideMachine(const std::filesystem::path& host)
{
    std::error_code ec;
    auto rel = std::filesystem::relative(host, machine::Prefix(), ec);
    return !ec && !rel.empty() && *rel.begin() != "..";
}

// The program's Windows path: its image as the process was started, else its own file
// when that lies on the machine.
std::u16string ProgramPath()
{
    const auto& image = process::Current().imagePath;
    if (!image.empty())
        return image;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && InsideMachine(self))
        return paths::ToWindows(self);
    return {};
}

std::u16string LastComponent(std::u16string_view path)
{
    auto slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}
} // namespace

std::unique_lock<std::recursive_mutex> LockTable()
{
    return std::unique_lock<std::recursive_mutex>(Table().lock);
}

Module* Find(HMODULE handle)
{
    if (!handle)
        return &Program();
    for (auto& m : Table().modules)
        if (HandleOf(*m) == handle)
            return m.get();
    return nullptr;
}

Module* FindLibrary(const FileId& file)
{
    for (auto& m : Table().modules)
        if (m->kind == Module::Kind::Library && m->file == file)
            return m.get();
    return nullptr;
}

Module* FindByFileName(std::u16string_view fileName)
{
    if (builtin::IsModule(fileName))
        return &Builtin(fileName);
    if (!Program().fileName.empty() && text::EqualNoCase(Program().fileName, fileName))
        return &Program();
    for (auto& m : Table().modules)
        if (m->kind == Module::Kind::Library && text::EqualNoCase(m->fileName, fileName))
            return m.get();
    return nullptr;
}

Module& Builtin(std::u16string_view fileName)
{
    for (auto& m : Table().modules)
        if (m->kind == Module::Kind::Builtin && text::EqualNoCase(m->fileName, fileName))
            return *m;
    auto m = std::make_unique<Module>();
    m->kind = Module::Kind::Builtin;
    m->fileName = fileName;
    for (const auto& name : builtin::Modules()) // keep the spelling it was registered with
        if (text::EqualNoCase(text::FromUtf8(name), fileName))
            m->fileName = text::FromUtf8(name);
    m->path = std::u16string(SystemFolder()) + u"\\" + m->fileName;
    return Insert(std::move(m));
}

Module& Program()
{
    for (auto& m : Table().modules)
        if (m->kind == Module::Kind::Program)
            return *m;
    auto m = std::make_unique<Module>();
    m->kind = Module::Kind::Program;
    m->dl = dlopen(nullptr, RTLD_NOW);
    m->path = ProgramPath();
    m->fileName = LastComponent(m->path);
    return Insert(std::move(m));
}

Module& Insert(std::unique_ptr<Module> module)
{
    Table().modules.push_back(std::move(module));
    return *Table().modules.back();
}

void Unload(Module& module)
{
    auto& modules = Table().modules;
    auto it = std::find_if(modules.begin(), modules.end(), [&](auto& m) { return m.get() == &module; });
    if (it == modules.end())
        return;
    std::unique_ptr<Module> gone = std::move(*it);
    modules.erase(it);
    if (gone->dl)
        dlclose(gone->dl);
}
} // namespace winsim::loader
