#include "KvComn_Registry.h"

#include "KvComn_SecurityAttributes.h"
#include "KvComn_StorageQuery.h"
#include "KvComn_String.h"

#include <cstring>
#include <new>
#include <string>

namespace KvCommon::Storage
{
namespace
{
constexpr REGSAM kOpenAccess = KEY_QUERY_VALUE;
constexpr REGSAM kCreateAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM kWriteAccess = DELETE | KEY_SET_VALUE;
constexpr REGSAM kEnumAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
constexpr DWORD kRegistryKeyType = 4;
constexpr DWORD kNoSecurityType = 18;
// An enumerated name's buffer: first the longest key name with its null (255 characters),
// then, for a longer value name, the longest one Windows allows (16,383 characters).
constexpr DWORD kKeyNameBufferLength = 256;
constexpr DWORD kValueNameBufferLength = 16384;

[[noreturn]] void Throw(DWORD code, DWORD line)
{
    throw new Exception(code, KVCOMN_SOURCE_FILE, line);
}

void ThrowOnFailure(LSTATUS rc, DWORD line)
{
    if (rc != ERROR_SUCCESS)
        Throw(static_cast<DWORD>(rc), line);
}

REGSAM ViewFlag(DWORD view)
{
    if (view == 1)
        return KEY_WOW64_32KEY;
    if (view == 2)
        return KEY_WOW64_64KEY;
    return 0;
}

// The zero-filled working buffer of a read; 6 when there is no memory for it.
std::string Buffer(size_t size, DWORD line)
{
    try
    {
        return std::string(size, '\0');
    }
    catch (const std::bad_alloc&)
    {
        Throw(ERROR_INVALID_HANDLE, line);
    }
}

// Appends the names of an enumeration until ERROR_NO_MORE_ITEMS; throws any other failure.
template <class Enumerate>
bool AppendNames(Enumerate enumerate, std::vector<std::u16string>& names, DWORD line)
{
    std::u16string buffer(kKeyNameBufferLength, u'\0');
    for (DWORD index = 0;;)
    {
        DWORD size = static_cast<DWORD>(buffer.size());
        LSTATUS rc = enumerate(index, buffer.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc == ERROR_MORE_DATA && buffer.size() < kValueNameBufferLength)
        {
            buffer.assign(kValueNameBufferLength, u'\0'); // the same entry again
            continue;
        }
        ThrowOnFailure(rc, line);
        names.emplace_back(buffer.data(), size);
        ++index;
    }
}

std::u16string Units(const std::string& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}
} // namespace

Registry::Registry() : Registry(0) {}

Registry::Registry(DWORD view) : m_hRoot(nullptr), m_hKey(nullptr), m_dwView(view) {}

Registry::~Registry()
{
    if (!m_hRoot || !m_hKey)
        return;
    try
    {
        Close(false);
    }
    catch (Exception* e)
    {
        delete e;
    }
}

std::u16string Registry::PathAt(const Key& key, LPCWSTR subPath) const
{
    std::u16string path;
    if (LPCWSTR own = key.GetSubPath())
        path = own;
    KvCommon::String::AddBackslash(path);
    if (subPath)
        path += subPath;
    return path;
}

bool Registry::OpenRaw(HKEY root, const std::u16string& path, DWORD view, REGSAM access)
{
    if (!root)
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    HKEY key = nullptr;
    ThrowOnFailure(RegOpenKeyExW(root, path.c_str(), 0, access | ViewFlag(view), &key), __LINE__);
    m_hRoot = root;
    m_hKey = key;
    m_strPath = path;
    return true;
}

bool Registry::CreateRaw(HKEY root, const std::u16string& path, DWORD view, REGSAM access, DWORD options,
                         DWORD* disposition, const SECURITY_ATTRIBUTES* attributes)
{
    if (!root)
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    HKEY key = nullptr;
    ThrowOnFailure(RegCreateKeyExW(root, path.c_str(), 0, nullptr, options, access | ViewFlag(view),
                                   const_cast<LPSECURITY_ATTRIBUTES>(attributes), &key, disposition),
                   __LINE__);
    m_hRoot = root;
    m_hKey = key;
    m_strPath = path;
    return true;
}

void Registry::CheckOpen() const
{
    if (!m_hRoot || !m_hKey)
        Throw(ERROR_INVALID_HANDLE, __LINE__);
}

bool Registry::Open(const Key& key, LPCWSTR subPath)
{
    return Open(key.GetRoot(), PathAt(key, subPath), m_dwView);
}

bool Registry::Create(const Key& key, LPCWSTR subPath)
{
    return Create(key.GetRoot(), PathAt(key, subPath), m_dwView, REG_OPTION_NON_VOLATILE, nullptr,
                  kRegistryKeyType);
}

bool Registry::OpenForWrite(const Key& key, LPCWSTR subPath)
{
    return OpenForWrite(key.GetRoot(), PathAt(key, subPath), m_dwView);
}

bool Registry::OpenForEnum(const Key& key, LPCWSTR subPath)
{
    return OpenForEnum(key.GetRoot(), PathAt(key, subPath), m_dwView);
}

bool Registry::Open(HKEY root, const std::u16string& path, DWORD view)
{
    return OpenRaw(root, path, view, kOpenAccess);
}

bool Registry::OpenForWrite(HKEY root, const std::u16string& path, DWORD view)
{
    return OpenRaw(root, path, view, kWriteAccess);
}

bool Registry::OpenForEnum(HKEY root, const std::u16string& path, DWORD view)
{
    return OpenRaw(root, path, view, kEnumAccess);
}

bool Registry::Create(HKEY root, const std::u16string& path, DWORD view, DWORD options, DWORD* disposition,
                      DWORD securityType)
{
    if (securityType == kNoSecurityType)
        return CreateRaw(root, path, view, kCreateAccess, options, disposition, nullptr);
    AccessControl::SecurityAttributes attributes(securityType, false);
    return CreateRaw(root, path, view, kCreateAccess, options, disposition, &attributes);
}

bool Registry::CreateWithAllAccess(HKEY root, const std::u16string& path, DWORD view)
{
    return CreateRaw(root, path, view, KEY_ALL_ACCESS, REG_OPTION_NON_VOLATILE, nullptr, nullptr);
}

bool Registry::CreateWithAllAccess(const Key& key, LPCWSTR subPath)
{
    return CreateWithAllAccess(key.GetRoot(), PathAt(key, subPath), m_dwView);
}

bool Registry::CreateWithAllAccess(HKEY root, LPCWSTR path, DWORD view)
{
    return CreateWithAllAccess(root, std::u16string(path ? path : u""), view);
}

bool Registry::Close(const bool& flush)
{
    CheckOpen();
    if (flush)
        Flush();
    ThrowOnFailure(RegCloseKey(m_hKey), __LINE__);
    m_hRoot = nullptr;
    m_hKey = nullptr;
    m_strPath.clear();
    return true;
}

bool Registry::Flush()
{
    CheckOpen();
    ThrowOnFailure(RegFlushKey(m_hKey), __LINE__);
    return true;
}

std::string Registry::ReadData(const std::u16string& name, DWORD type, DWORD alternate, DWORD* pFound)
{
    CheckOpen();
    DWORD found = 0, size = 0;
    ThrowOnFailure(RegQueryValueExW(m_hKey, name.c_str(), nullptr, &found, nullptr, &size), __LINE__);
    if (found != type && found != alternate)
        Throw(ERROR_INVALID_DATA, __LINE__);
    std::string data = Buffer(size, __LINE__);
    DWORD first = size;
    ThrowOnFailure(
        RegQueryValueExW(m_hKey, name.c_str(), nullptr, &found, reinterpret_cast<BYTE*>(data.data()), &size),
        __LINE__);
    if ((found != type && found != alternate) || size != first)
        Throw(ERROR_INVALID_DATA, __LINE__);
    if (pFound)
        *pFound = found;
    return data;
}

DWORD Registry::QueryValue(const std::u16string& name, const DWORD& defaultValue)
{
    CheckOpen();
    DWORD value = defaultValue, type = 0, size = sizeof value;
    ThrowOnFailure(
        RegQueryValueExW(m_hKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        __LINE__);
    if (type != REG_DWORD || size != sizeof value)
        Throw(ERROR_INVALID_DATA, __LINE__);
    return value;
}

std::u16string Registry::QueryValue(const std::u16string& name, const std::u16string& defaultText)
{
    (void)defaultText;
    DWORD type = REG_SZ;
    return QueryText(name, type);
}

std::u16string Registry::QueryText(const std::u16string& name, DWORD& type)
{
    std::u16string text = Units(ReadData(name, REG_SZ, REG_EXPAND_SZ, &type));
    return text.substr(0, text.find(u'\0'));
}

bool Registry::QueryValue(const std::u16string& name, ByteArray& data)
{
    std::string bytes = ReadData(name, REG_BINARY, REG_BINARY);
    if (bytes.empty())
        return true;
    DWORD code = ERROR_SUCCESS;
    if (!data.Create(bytes.size(), &code) || !data.SetData(bytes.data(), bytes.size(), &code))
        Throw(code, __LINE__);
    return true;
}

std::vector<std::u16string> Registry::QueryValue(const std::u16string& name,
                                                 const std::vector<std::u16string>& defaults)
{
    (void)defaults;
    std::u16string units = Units(ReadData(name, REG_MULTI_SZ, REG_MULTI_SZ));
    std::vector<std::u16string> strings;
    size_t start = 0;
    while (true)
    {
        if (start >= units.size())
            Throw(ERROR_INVALID_DATA, __LINE__); // the list ends without its empty string
        size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos)
            Throw(ERROR_INVALID_DATA, __LINE__); // a string runs to the end without its NUL
        if (end == start)
            return strings;
        strings.push_back(units.substr(start, end - start));
        start = end + 1;
    }
}

bool Registry::QueryValue(const std::u16string& name, ByteArray& data, DWORD* error)
{
    return OrDefault([&] { return QueryValue(name, data); }, false, error);
}

std::u16string Registry::QueryValue(const std::u16string& name, const std::u16string& defaultText,
                                    DWORD* error)
{
    return OrDefault([&] { return QueryValue(name, defaultText); }, defaultText, error);
}

DWORD Registry::QueryValue(const std::u16string& name, const DWORD& defaultValue, DWORD* error)
{
    return OrDefault([&] { return QueryValue(name, defaultValue); }, defaultValue, error);
}

bool Registry::Store(const std::u16string& name, DWORD type, const void* data, size_t size)
{
    CheckOpen();
    ThrowOnFailure(RegSetValueExW(m_hKey, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                                  static_cast<DWORD>(size)),
                   __LINE__);
    return true;
}

bool Registry::StoreValue(const std::u16string& name, const DWORD& value)
{
    return Store(name, REG_DWORD, &value, sizeof value);
}

bool Registry::StoreValue(const std::u16string& name, const ULONGLONG& value)
{
    return Store(name, REG_QWORD, &value, sizeof value);
}

bool Registry::StoreValue(const std::u16string& name, const ByteArray& data)
{
    return Store(name, REG_BINARY, data.GetData(), static_cast<size_t>(data.GetSize()));
}

bool Registry::StoreValue(const std::u16string& name, const std::u16string& text)
{
    return StoreValue(name, text, REG_SZ);
}

bool Registry::StoreValue(const std::u16string& name, const std::u16string& text, DWORD type)
{
    CheckOpen();
    std::string buffer = Buffer((text.size() + 1) * sizeof(WCHAR), __LINE__);
    std::memcpy(buffer.data(), text.data(), text.size() * sizeof(WCHAR));
    return Store(name, type, buffer.data(), buffer.size());
}

bool Registry::DeleteKey()
{
    CheckOpen();
    ThrowOnFailure(RegDeleteKeyW(m_hKey, u""), __LINE__);
    return true;
}

bool Registry::DeleteSubKey(const std::u16string& name)
{
    CheckOpen();
    ThrowOnFailure(RegDeleteKeyW(m_hKey, name.c_str()), __LINE__);
    return true;
}

bool Registry::DeleteValue(const std::u16string& name)
{
    CheckOpen();
    ThrowOnFailure(RegDeleteValueW(m_hKey, name.c_str()), __LINE__);
    return true;
}

bool Registry::DeleteValue(LPCWSTR name)
{
    return DeleteValue(std::u16string(name ? name : u""));
}

bool Registry::EnumKeys(std::vector<std::u16string>& names)
{
    CheckOpen();
    auto enumerate = [this](DWORD index, LPWSTR name, LPDWORD size)
    { return RegEnumKeyExW(m_hKey, index, name, size, nullptr, nullptr, nullptr, nullptr); };
    return AppendNames(enumerate, names, __LINE__);
}

bool Registry::EnumValues(std::vector<std::u16string>& names)
{
    CheckOpen();
    auto enumerate = [this](DWORD index, LPWSTR name, LPDWORD size)
    { return RegEnumValueW(m_hKey, index, name, size, nullptr, nullptr, nullptr, nullptr); };
    return AppendNames(enumerate, names, __LINE__);
}
} // namespace KvCommon::Storage
