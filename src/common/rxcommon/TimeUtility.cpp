#include "TimeUtility.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"

namespace Level = KvCommon::TraceLevel;

std::u16string CreateTimeString(const SYSTEMTIME& time)
{
    std::u16string text;
    try
    {
        KvCommon::String::Format(text, u"%02d/%02d/%04d %02d:%02d:%02d.%03d", time.wDay, time.wMonth, time.wYear,
                                 time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
        return text;
    }
    catch (KvCommon::String::Exception* e)
    {
        delete e;
    }
    catch (...)
    {
    }
    KVTRACE(Level::Failure, u"*** ::CreateTimeString() - Got Unknown Exception.");
    return {};
}

HRESULT FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime)
{
    systemTime = SYSTEMTIME{};
    if (::FileTimeToSystemTime(&fileTime, &systemTime))
    {
        KVTRACE(Level::Detail, u"::FileTimeToSystemTime() - SystemTime: [%s]", CreateTimeString(systemTime).c_str());
        return S_OK;
    }
    const DWORD error = ::GetLastError();
    systemTime = SYSTEMTIME{};
    KVTRACE(Level::Failure, u"*** ::FileTimeToSystemTime()- ::FileTimeToSystemTime() failed. [0x%08x]", error);
    return HRESULT_FROM_WIN32(error);
}

bool StoreFileTime(HKEY root, const std::u16string& keyPath, const std::u16string& valueName,
                   const FILETIME& fileTime, DWORD view, DWORD* error)
{
    FILETIME stored = fileTime;
    if (stored.dwHighDateTime == 0 && stored.dwLowDateTime == 0)
        ::GetSystemTimeAsFileTime(&stored);
    const ULONGLONG value = (static_cast<ULONGLONG>(stored.dwHighDateTime) << 32) | stored.dwLowDateTime;
    DWORD storeError = 0;
    const bool result = KvCommon::Storage::Reg::StoreValue(root, keyPath, valueName, &value, view, &storeError);
    if (!result) // two blanks after "***": the line's text as it stands
        KVTRACE(Level::Failure, u"***  StoreFileTime() - KvCommon::Storage::Reg::StoreValue() failed. [0x%08x]",
                storeError);
    if (error)
        *error = storeError;
    KVTRACE(Level::Fact,
            u"*** StoreFileTime() - KvCommon::Storage::Reg::StoreValue([%s][%s]) FileTime.dwHighDateTime=[0x%08x], "
            u"FileTime.dwLowDateTime=[0x%08x], dwWin32ErrorCode=[0x%08x]",
            keyPath.c_str(), valueName.c_str(), stored.dwHighDateTime, stored.dwLowDateTime, storeError);
    return result;
}
