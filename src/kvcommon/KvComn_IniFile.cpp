#include "KvComn_IniFile.h"

#include "KvComn_StorageQuery.h"
#include "KvComn_String.h"

#include <memory>
#include <new>

namespace KvCommon::Storage
{
namespace
{
[[noreturn]] void Throw(DWORD code, DWORD line)
{
    throw new Exception(code, KVCOMN_SOURCE_FILE, line);
}

std::u16string Text(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}
} // namespace

IniFile::IniFile() = default;

IniFile::~IniFile() = default;

void IniFile::SetLocation(const std::u16string& filePath, const std::u16string& section)
{
    if (filePath.empty() || section.empty())
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    m_strFilePath = filePath;
    m_strSection = section;
}

// The file is the Key's folder, a backslash, and its file name; the sub-path is the section.
bool IniFile::OpenAt(const Key& key, LPCWSTR subPath)
{
    std::u16string path = Text(key.GetFolder());
    String::AddBackslash(path);
    path += Text(key.GetFileName());
    SetLocation(path, Text(subPath));
    return true;
}

bool IniFile::Open(const Key& key, LPCWSTR subPath)
{
    return OpenAt(key, subPath);
}

bool IniFile::Create(const Key& key, LPCWSTR subPath)
{
    return OpenAt(key, subPath);
}

bool IniFile::OpenForWrite(const Key& key, LPCWSTR subPath)
{
    return OpenAt(key, subPath);
}

bool IniFile::Close(const bool& flush)
{
    if (flush)
        Flush();
    m_strFilePath.clear();
    m_strSection.clear();
    return true;
}

bool IniFile::Flush()
{
    if (m_strFilePath.empty())
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    // The flush request always answers FALSE, as Windows documents: it is no failure.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, m_strFilePath.c_str());
    return true;
}

void IniFile::RequireEntry(const std::u16string& name) const
{
    if (m_strFilePath.empty() || m_strSection.empty() || name.empty())
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
}

void IniFile::Write(LPCWSTR section, LPCWSTR name, LPCWSTR text) const
{
    if (!WritePrivateProfileStringW(section, name, text, m_strFilePath.c_str()))
        Throw(GetLastError(), __LINE__);
}

std::u16string IniFile::QueryValue(const std::u16string& name, const std::u16string& defaultText)
{
    RequireEntry(name);
    size_t size = String::GetInitialSize();
    const size_t grow = String::GetGrowSize();
    for (;;)
    {
        std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[size]());
        if (!buffer)
            Throw(ERROR_INVALID_HANDLE, __LINE__);
        DWORD length = GetPrivateProfileStringW(m_strSection.c_str(), name.c_str(), defaultText.c_str(),
                                                buffer.get(), static_cast<DWORD>(size), m_strFilePath.c_str());
        if (length != size - 1)
            return std::u16string(buffer.get(), length);
        size += grow;
    }
}

std::u16string IniFile::QueryValue(const std::u16string& name, const std::u16string& defaultText, DWORD* error)
{
    return OrDefault([&] { return QueryValue(name, defaultText); }, defaultText, error);
}

DWORD IniFile::QueryValue(const std::u16string& name, const DWORD& defaultValue, DWORD* error)
{
    return OrDefault([&] { return QueryValue(name, defaultValue); }, defaultValue, error);
}

DWORD IniFile::QueryValue(const std::u16string& name, const DWORD& defaultValue)
{
    RequireEntry(name);
    return GetPrivateProfileIntW(m_strSection.c_str(), name.c_str(), static_cast<INT>(defaultValue),
                                 m_strFilePath.c_str());
}

bool IniFile::StoreValue(const std::u16string& name, const std::u16string& text)
{
    RequireEntry(name);
    Write(m_strSection.c_str(), name.c_str(), text.c_str());
    return true;
}

bool IniFile::StoreValue(const std::u16string& name, const DWORD& value)
{
    RequireEntry(name);
    std::u16string text;
    try
    {
        String::Format(text, u"%u", value);
    }
    catch (String::Exception* e)
    {
        DWORD code = e->GetCode();
        delete e;
        Throw(code, __LINE__);
    }
    Write(m_strSection.c_str(), name.c_str(), text.c_str());
    return true;
}

bool IniFile::DeleteKey()
{
    if (m_strFilePath.empty() || m_strSection.empty())
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    Write(m_strSection.c_str(), nullptr, nullptr);
    return true;
}

bool IniFile::DeleteValue(LPCWSTR name)
{
    return DeleteValue(Text(name));
}

bool IniFile::DeleteValue(const std::u16string& name)
{
    RequireEntry(name);
    Write(m_strSection.c_str(), name.c_str(), nullptr);
    return true;
}
} // namespace KvCommon::Storage

namespace KvCommon::Storage::Ini
{
namespace
{
// Stores through a one-call ini store; the code for the error output.
template <class Store> DWORD StoreOnce(const std::u16string& filePath, const std::u16string& section, Store store)
{
    IniFile ini;
    return Attempt([&] {
        ini.SetLocation(filePath, section);
        store(ini);
        ini.Close(false);
    });
}

bool Report(DWORD code, DWORD* error)
{
    if (error)
        *error = code;
    return code == ERROR_SUCCESS;
}
} // namespace

bool StoreValue(const std::u16string& filePath, const std::u16string& section, const std::u16string& name,
                const std::u16string& value, DWORD* error)
{
    return Report(StoreOnce(filePath, section, [&](IniFile& ini) { ini.StoreValue(name, value); }), error);
}

bool StoreValue(const std::u16string& filePath, const std::u16string& section, const std::u16string& name,
                const DWORD* value, DWORD* error)
{
    if (!value)
        return Report(ERROR_BAD_ARGUMENTS, error);
    return Report(StoreOnce(filePath, section, [&](IniFile& ini) { ini.StoreValue(name, *value); }), error);
}
} // namespace KvCommon::Storage::Ini
