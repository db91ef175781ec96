#include "KvComn_Reg.h"

#include "KvComn_Registry.h"
#include "KvComn_StorageQuery.h"
#include "KvComn_String.h"

#include <memory>
#include <new>

namespace KvCommon::Storage::Reg
{
namespace
{
constexpr DWORD kRegistryKeyType = 4;
constexpr DWORD kDeleteBufferLength = 260;

void Report(DWORD* error, DWORD code)
{
    if (error)
        *error = code;
}

// Calls the std::u16string form of a helper with converted texts; a failing conversion
// gives `initial` and leaves the error output alone.
template <class Result, class Call> Result Converted(Result initial, Call call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return initial;
    }
}

std::u16string Text(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Stores one value into the key, created when missing.
template <class Value>
bool Store(HKEY root, const std::u16string& path, const std::u16string& name, const Value& value, DWORD view,
           bool allAccess, DWORD* error)
{
    Registry store;
    DWORD code = Attempt(
        [&]
        {
            if (allAccess)
                store.CreateWithAllAccess(root, path, view);
            else
                store.Create(root, path, view, REG_OPTION_NON_VOLATILE, nullptr, kRegistryKeyType);
            value(store);
            store.Close(false);
        });
    Report(error, code);
    return code == ERROR_SUCCESS;
}

// A throwing query of the opened key, with the result kept when only the closing fails.
template <class Result, class Read>
Result Query(HKEY root, const std::u16string& path, Result result, DWORD view, DWORD* error, Read read)
{
    Registry store;
    DWORD code = Attempt(
        [&]
        {
            store.Open(root, path, view);
            result = read(store, result);
            store.Close(false);
        });
    Report(error, code);
    return result;
}

// Opens the key for writing and deletes through it: false only when the open fails; the
// deletion's or the closing's failure gives true with its code.
template <class Deletion>
bool DeleteThrough(HKEY root, const std::u16string& path, DWORD view, DWORD* error, Deletion deletion)
{
    Registry store;
    DWORD code = Attempt([&] { store.OpenForWrite(root, path, view); });
    if (code != ERROR_SUCCESS)
    {
        Report(error, code);
        return false;
    }
    Report(error, Attempt(
                      [&]
                      {
                          deletion(store);
                          store.Close(false);
                      }));
    return true;
}

bool NamesOf(bool keys, std::vector<std::u16string>& names, HKEY root, const std::u16string& path, DWORD view,
             DWORD* error)
{
    Registry store;
    DWORD code = Attempt(
        [&]
        {
            store.OpenForEnum(root, path, view);
            if (keys)
                store.EnumKeys(names);
            else
                store.EnumValues(names);
            store.Close(false);
        });
    Report(error, code);
    return code == ERROR_SUCCESS;
}

std::u16string Child(const std::u16string& path, const std::u16string& name)
{
    std::u16string child = path;
    KvCommon::String::AddBackslash(child);
    return child + name;
}
} // namespace

DWORD QueryValue(HKEY root, const std::u16string& path, const std::u16string& name, const DWORD* defaultValue,
                 DWORD view, DWORD* error)
{
    return Query(root, path, defaultValue ? *defaultValue : 0, view, error,
                 [&](Registry& store, DWORD initial) { return store.QueryValue(name, initial); });
}

DWORD QueryValue(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* defaultValue, DWORD view, DWORD* error)
{
    return Converted(defaultValue ? *defaultValue : 0,
                     [&] { return QueryValue(root, Text(path), Text(name), defaultValue, view, error); });
}

std::u16string QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                          const std::u16string& defaultText, DWORD view, DWORD* error)
{
    return Query(root, path, defaultText, view, error,
                 [&](Registry& store, const std::u16string& initial)
                 { return store.QueryValue(name, initial); });
}

std::u16string QueryValue(HKEY root, LPCWSTR path, LPCWSTR name, LPCWSTR defaultText, DWORD view,
                          DWORD* error)
{
    return Converted(std::u16string(), [&]
                     { return QueryValue(root, Text(path), Text(name), Text(defaultText), view, error); });
}

std::vector<std::u16string> QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                                       const std::vector<std::u16string>& defaults, DWORD view, DWORD* error)
{
    return Query(root, path, defaults, view, error,
                 [&](Registry& store, const std::vector<std::u16string>& initial)
                 { return store.QueryValue(name, initial); });
}

std::u16string QueryValue(HKEY root, const std::u16string& path, const std::u16string& name,
                          const std::u16string& defaultText, DWORD* type, DWORD view, DWORD* error)
{
    DWORD found = type ? *type : REG_SZ;
    std::u16string text = Query(root, path, defaultText, view, error,
                                [&](Registry& store, const std::u16string&) { return store.QueryText(name, found); });
    if (type)
        *type = found;
    return text;
}

bool StoreValue(HKEY root, const std::u16string& path, const std::u16string& name, const DWORD* value,
                DWORD view, DWORD* error)
{
    if (!value)
    {
        Report(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return Store(
        root, path, name, [&](Registry& store) { store.StoreValue(name, *value); }, view, false, error);
}

bool StoreValue(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* value, DWORD view, DWORD* error)
{
    return Converted(false, [&] { return StoreValue(root, Text(path), Text(name), value, view, error); });
}

bool StoreValue(HKEY root, const std::u16string& path, const std::u16string& name, const ULONGLONG* value,
                DWORD view, DWORD* error)
{
    if (!value)
    {
        Report(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return Store(
        root, path, name, [&](Registry& store) { store.StoreValue(name, *value); }, view, false, error);
}

bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const std::u16string& value, DWORD type, DWORD view, DWORD* error)
{
    return Store(
        root, path, name, [&](Registry& store) { store.StoreValue(name, value, type); }, view, true, error);
}

bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const std::u16string& value, DWORD view, DWORD* error)
{
    return StoreValueWithAllAccess(root, path, name, value, REG_SZ, view, error);
}

bool StoreValueWithAllAccess(HKEY root, const std::u16string& path, const std::u16string& name,
                             const DWORD* value, DWORD view, DWORD* error)
{
    if (!value)
    {
        Report(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return Store(
        root, path, name, [&](Registry& store) { store.StoreValue(name, *value); }, view, true, error);
}

bool StoreValueWithAllAccess(HKEY root, LPCWSTR path, LPCWSTR name, const DWORD* value, DWORD view,
                             DWORD* error)
{
    return Converted(false, [&]
                     { return StoreValueWithAllAccess(root, Text(path), Text(name), value, view, error); });
}

bool CreateKeyWithAllAccess(HKEY root, LPCWSTR path, DWORD view, DWORD* error)
{
    Registry store;
    DWORD code = Attempt([&] { store.CreateWithAllAccess(root, path, view); });
    if (code != ERROR_SUCCESS)
    {
        Report(error, code);
        return false;
    }
    Report(error, Attempt([&] { store.Close(false); }));
    return true;
}

bool DeleteEntry(HKEY root, const std::u16string& path, const std::u16string& name, DWORD view, DWORD* error)
{
    return DeleteThrough(root, path, view, error, [&](Registry& store) { store.DeleteValue(name); });
}

bool DeleteEntry(HKEY root, LPCWSTR path, LPCWSTR name, DWORD view, DWORD* error)
{
    return Converted(false, [&] { return DeleteEntry(root, Text(path), Text(name), view, error); });
}

bool DeleteSection(HKEY root, const std::u16string& path, DWORD view, DWORD* error)
{
    size_t cut = path.rfind(u'\\');
    std::u16string parent = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
    std::u16string leaf = cut == std::u16string::npos ? path : path.substr(cut + 1);
    return DeleteThrough(root, parent, view, error, [&](Registry& store) { store.DeleteSubKey(leaf); });
}

bool DeleteAllSection(HKEY root, std::u16string path)
{
    // An empty path names the root itself: deleting "everything below" it is refused.
    size_t end = path.find_last_not_of(u'\\');
    if (end == std::u16string::npos)
        return false;
    if (RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS)
        return true;
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND;
    std::u16string prefix = path;
    KvCommon::String::AddBackslash(prefix);
    // Index 0 is read again after each delete, since the deleted child leaves the list. A
    // child that is still there after its own delete ends the loop instead of repeating it.
    std::u16string previous;
    while (true)
    {
        WCHAR name[kDeleteBufferLength] = {};
        DWORD size = kDeleteBufferLength;
        if (RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::u16string child(name, size);
        if (child == previous || !DeleteAllSection(root, prefix + child))
            break;
        previous = child;
    }
    RegCloseKey(key);
    return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

bool EnumKeys(std::vector<std::u16string>& names, HKEY root, const std::u16string& path, DWORD view,
              DWORD* error)
{
    return NamesOf(true, names, root, path, view, error);
}

bool EnumValues(std::vector<std::u16string>& names, HKEY root, const std::u16string& path, DWORD view,
                DWORD* error)
{
    return NamesOf(false, names, root, path, view, error);
}

bool CopyValue(HKEY sourceRoot, const std::u16string& sourcePath, const std::u16string& sourceName,
               HKEY destinationRoot, const std::u16string& destinationPath,
               const std::u16string& destinationName, DWORD view, DWORD* error)
{
    LSTATUS rc = ERROR_SUCCESS;
    DWORD code = Attempt(
        [&]
        {
            Registry source;
            source.Open(sourceRoot, sourcePath, view);
            DWORD type = 0, size = 0;
            rc = RegQueryValueExW(source.GetHandle(), sourceName.c_str(), nullptr, &type, nullptr, &size);
            if (rc != ERROR_SUCCESS)
                return;
            std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size ? size : 1]());
            if (!buffer)
            {
                rc = ERROR_OUTOFMEMORY;
                return;
            }
            rc =
                RegQueryValueExW(source.GetHandle(), sourceName.c_str(), nullptr, &type, buffer.get(), &size);
            if (rc != ERROR_SUCCESS)
                return;
            source.Close(false);
            Registry destination;
            destination.Create(destinationRoot, destinationPath, view, REG_OPTION_NON_VOLATILE, nullptr,
                               kRegistryKeyType);
            rc =
                RegSetValueExW(destination.GetHandle(), destinationName.c_str(), 0, type, buffer.get(), size);
            if (rc != ERROR_SUCCESS)
                return;
            destination.Close(false);
        });
    if (code == ERROR_SUCCESS)
        code = static_cast<DWORD>(rc);
    if (code != ERROR_SUCCESS)
        Report(error, code);
    return code == ERROR_SUCCESS;
}

bool CopySection(HKEY sourceRoot, const std::u16string& sourcePath, HKEY destinationRoot,
                 const std::u16string& destinationPath, bool recursive, DWORD view, DWORD* error)
{
    auto missing = [](DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; };
    if (recursive)
    {
        std::vector<std::u16string> keys;
        DWORD code = ERROR_SUCCESS;
        if (!EnumKeys(keys, sourceRoot, sourcePath, view, &code) && !missing(code))
        {
            Report(error, code);
            return false;
        }
        for (const auto& name : keys)
            if (!CopySection(sourceRoot, Child(sourcePath, name), destinationRoot,
                             Child(destinationPath, name), true, view, error))
                return false;
    }
    std::vector<std::u16string> values;
    DWORD code = ERROR_SUCCESS;
    if (!EnumValues(values, sourceRoot, sourcePath, view, &code) && !missing(code))
    {
        Report(error, code);
        return false;
    }
    for (const auto& name : values)
        if (!CopyValue(sourceRoot, sourcePath, name, destinationRoot, destinationPath, name, view, error))
            return false;
    return true;
}
} // namespace KvCommon::Storage::Reg
