#include "KvComn_Exception.h"

namespace
{
std::u16string Unchanged(LPCWSTR path)
{
    return path ? std::u16string(path) : std::u16string();
}
} // namespace

namespace KvCommon::Exception
{
Base::Base() : m_dwCode(0), m_dwLine(0)
{
}

Base::Base(DWORD code, std::u16string file, DWORD line) : m_dwCode(code), m_dwLine(line), m_strFile(std::move(file))
{
}

Base::~Base() = default;

DWORD Base::GetCode() const
{
    return m_dwCode;
}

DWORD Base::GetLine() const
{
    return m_dwLine;
}

std::u16string Base::GetFile() const
{
    return m_strFile;
}

std::u16string FromLastSeparator(LPCWSTR path)
{
    std::u16string text = Unchanged(path);
    auto separator = text.find_last_of(u"\\/");
    return separator == std::u16string::npos ? std::u16string() : text.substr(separator);
}
} // namespace KvCommon::Exception

namespace KvCommon::String
{
Exception::Exception(DWORD code, LPCWSTR file, DWORD line)
    : Base(code, Unchanged(file), line)
{
}
} // namespace KvCommon::String

namespace KvCommon::Storage
{
Exception::Exception(DWORD code, LPCWSTR file, DWORD line)
    : Base(code, KvCommon::Exception::FromLastSeparator(file), line)
{
}
} // namespace KvCommon::Storage

namespace KvCommon::Thread
{
Exception::Exception(DWORD code, LPCWSTR file, DWORD line)
    : Base(code, KvCommon::Exception::FromLastSeparator(file), line)
{
}
} // namespace KvCommon::Thread

namespace KvCommon::AccessControl
{
Exception::Exception(DWORD code, LPCWSTR file, DWORD line)
    : Base(code, Unchanged(file), line), m_dwResult(0)
{
}

Exception::Exception(DWORD, HRESULT result, LPCWSTR file, DWORD line)
    : Base(static_cast<DWORD>(HRESULT_FROM_WIN32(static_cast<DWORD>(result))),
           Unchanged(file), line),
      m_dwResult(static_cast<DWORD>(result))
{
}

DWORD Exception::GetResult() const
{
    return m_dwResult;
}
} // namespace KvCommon::AccessControl
