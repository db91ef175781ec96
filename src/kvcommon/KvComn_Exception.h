// The exceptions of the common library. Each carries a Windows error code and the source
// file and line of its throw. They are created with new and thrown as pointers; whoever
// catches one (as its own class, as KvCommon::Exception::Base or by a catch-all) owns it and
// deletes it after reading it.
//
//     throw new KvCommon::Storage::Exception(ERROR_INVALID_DATA, KVCOMN_SOURCE_FILE, __LINE__);
#pragma once

#include <windows.h>

#include <string>

// The wide path of the source file being compiled, for the exceptions' constructors.
#define KVCOMN_SOURCE_FILE (u"" __FILE__)

namespace KvCommon::Exception
{
// The common type of the family; never thrown by itself.
class Base
{
public:
    virtual ~Base();

    DWORD GetCode() const;
    DWORD GetLine() const;
    std::u16string GetFile() const;

protected:
    Base();
    Base(DWORD code, std::u16string file, DWORD line);

    DWORD m_dwCode;
    DWORD m_dwLine;
    std::u16string m_strFile;
};

// The path from its last separator ("\" or "/") on, that separator included; empty when the
// path holds none.
std::u16string FromLastSeparator(LPCWSTR path);
} // namespace KvCommon::Exception

namespace KvCommon::String
{
// Thrown by string formatting; keeps the thrower's path unchanged.
class Exception : public KvCommon::Exception::Base
{
public:
    Exception(DWORD code, LPCWSTR file, DWORD line);
};
} // namespace KvCommon::String

namespace KvCommon::Storage
{
// Thrown by the registry, ini-file and directory storage; keeps the file name from the
// path's last separator on.
class Exception : public KvCommon::Exception::Base
{
public:
    Exception(DWORD code, LPCWSTR file, DWORD line);
};
} // namespace KvCommon::Storage

namespace KvCommon::Thread
{
// Thrown by the thread sets, the completion port and the thread pools; keeps the file name
// as the storage form does.
class Exception : public KvCommon::Exception::Base
{
public:
    Exception(DWORD code, LPCWSTR file, DWORD line);
};
} // namespace KvCommon::Thread

namespace KvCommon::AccessControl
{
// Thrown by the security attributes and accounts; keeps the thrower's path unchanged.
class Exception : public KvCommon::Exception::Base
{
public:
    Exception(DWORD code, LPCWSTR file, DWORD line);
    // For a failed security call: the code becomes HRESULT_FROM_WIN32 of its result (a
    // failure HRESULT stays as it is), and the result is kept beside it.
    Exception(DWORD code, HRESULT result, LPCWSTR file, DWORD line);

    // The failed security call's result; 0 unless the second constructor made it.
    DWORD GetResult() const;

private:
    DWORD m_dwResult;
};
} // namespace KvCommon::AccessControl
