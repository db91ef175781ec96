#include "windows/window_table.h"

#include "core/text.h"

#include <map>
#include <mutex>

namespace winsim::windows
{
namespace
{
constexpr ATOM kFirstAtom = 0xC000;

struct Table
{
    std::mutex lock;
    std::map<std::u16string, WindowClass> classes; // by upper-case name
    ATOM nextAtom = kFirstAtom;
    std::map<HWND, Window> windows; // ordered by handle, so by creation
    uintptr_t nextHandle = 0x10010;
};

Table& TheTable()
{
    static Table* table = new Table; // outlives static destructors
    return *table;
}

// Under the lock: the class record, by name or atom.
WindowClass* Lookup(Table& t, LPCWSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    if (IS_INTRESOURCE(nameOrAtom))
    {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
        for (auto& [key, c] : t.classes)
            if (c.atom == atom)
                return &c;
        return nullptr;
    }
    auto it = t.classes.find(text::Upper(nameOrAtom));
    return it == t.classes.end() ? nullptr : &it->second;
}

} // namespace

DWORD RegisterWindowClass(const WNDCLASSW& registration, ATOM& atom)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    std::u16string name = registration.lpszClassName;
    auto key = text::Upper(name);
    if (t.classes.count(key))
        return ERROR_CLASS_ALREADY_EXISTS;
    if (t.nextAtom == 0xFFFF)
        return ERROR_NOT_ENOUGH_MEMORY;
    WindowClass c;
    c.atom = t.nextAtom++;
    c.name = name;
    c.registration = registration;
    c.registration.lpszClassName = nullptr;
    if (!IS_INTRESOURCE(registration.lpszMenuName))
    {
        c.menuName = registration.lpszMenuName;
        c.registration.lpszMenuName = nullptr;
    }
    atom = c.atom;
    t.classes[key] = std::move(c);
    return ERROR_SUCCESS;
}

DWORD UnregisterWindowClass(LPCWSTR nameOrAtom)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    WindowClass* c = Lookup(t, nameOrAtom);
    if (!c)
        return ERROR_CLASS_DOES_NOT_EXIST;
    for (const auto& [handle, w] : t.windows)
        if (w.atom == c->atom)
            return ERROR_CLASS_HAS_WINDOWS;
    t.classes.erase(text::Upper(c->name));
    return ERROR_SUCCESS;
}

std::optional<WindowClass> FindClass(LPCWSTR nameOrAtom)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    WindowClass* c = Lookup(t, nameOrAtom);
    if (!c)
        return std::nullopt;
    return *c;
}

HWND AddWindow(Window window)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    window.handle = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 2; // handles are never reused within the process
    t.windows[window.handle] = window;
    return window.handle;
}

std::optional<Window> LookupWindow(HWND handle)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.windows.find(handle);
    if (it == t.windows.end())
        return std::nullopt;
    return it->second;
}

bool BeginDestroy(HWND handle)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.windows.find(handle);
    if (it == t.windows.end() || it->second.destroying)
        return false;
    it->second.destroying = true;
    return true;
}

void RemoveWindow(HWND handle)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.windows.erase(handle);
}

void SetStyle(HWND handle, DWORD style)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = t.windows.find(handle); it != t.windows.end())
        it->second.style = style;
}

std::vector<HWND> ChildrenOf(HWND handle)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    std::vector<HWND> children;
    for (const auto& [h, w] : t.windows)
        if (w.parent == handle)
            children.push_back(h);
    return children;
}
} // namespace winsim::windows
