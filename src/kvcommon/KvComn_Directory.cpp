#include "KvComn_Directory.h"

#include "KvComn_String.h"

namespace KvCommon::Storage
{
namespace
{
bool IsValid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

[[noreturn]] void Throw(DWORD code, DWORD line)
{
    throw new Exception(code, KVCOMN_SOURCE_FILE, line);
}
} // namespace

Directory::Directory(std::u16string path) : m_strPath(std::move(path))
{
}

Directory::~Directory() = default;

Directory::const_iterator::const_iterator(const Directory& directory) : m_strFolder(directory.GetPath())
{
}

Directory::const_iterator::~const_iterator()
{
    while (!m_searches.empty())
    {
        if (IsValid(m_searches.back().handle))
            FindClose(m_searches.back().handle);
        m_searches.pop_back();
    }
}

bool Directory::const_iterator::First(WIN32_FIND_DATAW* data, HANDLE* handle, const std::u16string& pattern)
{
    if (IsValid(*handle))
        Throw(ERROR_ALREADY_EXISTS, __LINE__);
    if (pattern.empty())
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    *handle = FindFirstFileW(pattern.c_str(), data);
    if (IsValid(*handle))
        return true;
    DWORD code = GetLastError();
    switch (code)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_DIRECTORY:
        return false;
    default:
        Throw(code, __LINE__);
    }
}

bool Directory::const_iterator::Close(HANDLE* handle, DWORD* error)
{
    if (!IsValid(*handle))
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    HANDLE old = *handle;
    *handle = INVALID_HANDLE_VALUE;
    if (!FindClose(old))
    {
        *handle = old;
        if (error)
            *error = GetLastError();
        return false;
    }
    if (error)
        *error = ERROR_SUCCESS;
    return true;
}

bool Directory::const_iterator::Next(WIN32_FIND_DATAW* data, HANDLE* handle)
{
    if (!IsValid(*handle))
        Throw(ERROR_BAD_ARGUMENTS, __LINE__);
    if (FindNextFileW(*handle, data))
        return true;
    DWORD code = GetLastError();
    if (code == ERROR_NO_MORE_FILES)
        return false;
    Throw(code, __LINE__);
}

bool Directory::const_iterator::Enter(const std::u16string& relative, const std::u16string& pattern)
{
    std::u16string path = m_strFolder;
    if (!relative.empty())
    {
        String::AddBackslash(path);
        path += relative;
    }
    String::AddBackslash(path);
    path += pattern;
    Search search{INVALID_HANDLE_VALUE, {}};
    if (!First(&search.data, &search.handle, path))
        return false;
    m_strPattern = pattern;
    m_searches.push_back(search);
    return true;
}

bool Directory::const_iterator::Step()
{
    return !m_searches.empty() && Next(&m_searches.back().data, &m_searches.back().handle);
}

bool Directory::const_iterator::Leave(DWORD* error)
{
    if (m_searches.empty())
        return false;
    if (!Close(&m_searches.back().handle, error))
        return false;
    m_searches.pop_back();
    return true;
}

const WIN32_FIND_DATAW* Directory::const_iterator::Current() const
{
    return m_searches.empty() ? nullptr : &m_searches.back().data;
}
} // namespace KvCommon::Storage
