// The process's table of modules: the program, the built-in system modules in use and the
// libraries loaded from files, each with its reference count. One lock (the loader lock)
// guards the table and is held while a library's DllMain runs, so a DllMain may call back
// into the loader on its own thread.
#pragma once

#include <windef.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace winsim::loader
{
// Identity of a library file: loading it again by any of its names finds the same module.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

typedef BOOL (*DllMainFunction)(HINSTANCE, DWORD, LPVOID);

struct Module
{
    enum class Kind
    {
        Program,
        Builtin,
        Library,
    };
    Kind kind = Kind::Library;
    std::u16string path;     // full Windows path ("C:\Windows\System32\kernel32.dll")
    std::u16string fileName; // its last component
    void* dl = nullptr;      // the dlopen handle of the program and of libraries
    FileId file;             // libraries only
    unsigned refs = 0;       // libraries only: the others never unload
    DllMainFunction entry = nullptr;
};

inline HMODULE HandleOf(Module& module)
{
    return reinterpret_cast<HMODULE>(&module);
}

// Tells `hook` of every library file about to be loaded, before it is dlopen'ed (`dl` null),
// and again once it is, before its entry point runs (`dl` its dlopen handle), so that a part
// of the machine can prepare for a library it knows (the machine's SQLite is loaded first and
// learns its paths) and look at what was loaded. Register at start-up, through a static
// initialiser.
using LibraryLoadHook = void (*)(std::u16string_view fileName, void* dl);
bool AddLibraryLoadHook(LibraryLoadHook hook);
void RunLibraryLoadHooks(std::u16string_view fileName, void* dl);

// The loader lock.
std::unique_lock<std::recursive_mutex> LockTable();

// The module behind a handle, or null. A null handle is the program.
Module* Find(HMODULE handle);
// The library loaded from this file, or null.
Module* FindLibrary(const FileId& file);
// A built-in module or a loaded library whose file name matches without case, or null.
Module* FindByFileName(std::u16string_view fileName);
// The entry of a built-in module (builtin::IsModule(fileName) must hold).
Module& Builtin(std::u16string_view fileName);
Module& Program();

// Takes a new library into the table.
Module& Insert(std::unique_ptr<Module> module);
// Removes a library from the table and unloads it.
void Unload(Module& module);
} // namespace winsim::loader
