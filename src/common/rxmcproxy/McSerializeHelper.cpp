#include "McSerializeHelper.h"

#include "IdGenerator.h"
#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "TimeUtility.h"

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr DWORD kGuidLength = 36;
constexpr DWORD kGuidAttempts = 65535;
} // namespace

HRESULT SerializeString(const std::u16string& input, std::string* output)
{
    if (!output)
    {
        KVTRACE(Level::Failure, u"*** ::SerializeString() - _result_astr is NULL.");
        return kEmptyArgument;
    }
    output->clear();
    const std::u16string text(input.c_str());
    DWORD error = ERROR_SUCCESS;
    if (!KvCommon::String::WCharToUTF8(text, *output, &error))
    {
        KVTRACE(Level::Failure, u"*** ::SerializeString() - KvCommon::String::WCharToUTF8() failed. input=[%s] "
                                u"error_code=[0x%08x]",
                text.c_str(), error);
        return HRESULT_FROM_WIN32(error);
    }
    return kSuccess;
}

HRESULT GenerateEventGuidStr(std::string* output)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ::GenerateEventGuidStr()...");
    std::u16string identifier;
    HRESULT hr = RX::Utility::IdGenerator(identifier, kGuidLength, RX::Utility::NoCheck(), kGuidAttempts);
    if (FAILED(hr))
    {
        // Two blanks after the dash: the line's text as it stands.
        KVTRACE(Level::Failure, u"*** ::GenerateEventGuidStr() -  RX::Utility::IdGenerator() failed. [0x%08x]", hr);
        return hr;
    }
    hr = SerializeString(identifier, output);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** ::GenerateEventGuidStr() - SerializeString() failed. [0x%08x]", hr);
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ::GenerateEventGuidStr()...");
    return kSuccess;
}

HRESULT SerializeSystemTime(const SYSTEMTIME* time, std::string* output)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ::SerializeSystemTime()...");
    std::u16string text;
    if (time)
    {
        try
        {
            KvCommon::String::Format(text, u"%04d-%02d-%02d %02d:%02d:%02d", time->wYear, time->wMonth, time->wDay,
                                     time->wHour, time->wMinute, time->wSecond);
        }
        catch (...)
        {
            KVTRACE(Level::Failure, u"*** ::SerializeSystemTime() - KvCommon::String::Format() failed.");
            text.clear();
        }
    }
    if (text.empty())
    {
        KVTRACE(Level::Failure, u"*** ::SerializeSystemTime() - the time text is empty.");
        KVTRACE(Level::EnterLeave, u"[Leave] ::SerializeSystemTime()...");
        return kFailed;
    }
    HRESULT hr = SerializeString(text, output);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** ::SerializeSystemTime() - SerializeString() failed. [0x%08x]", hr);
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ::SerializeSystemTime()...");
    return hr;
}

HRESULT SerializeFileTime(const FILETIME* time, std::string* output)
{
    if (!time || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0))
    {
        if (!output)
        {
            KVTRACE(Level::Failure, u"*** ::SerializeFileTime() - _result_astr is NULL.");
            return kFailed;
        }
        *output = "N/A";
        return kSuccess;
    }
    SYSTEMTIME systemTime{};
    HRESULT hr = ::FileTimeToSystemTime(*time, systemTime);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** ::SerializeFileTime() - RX::Utility::FileTimeToSystemTime() failed. [0x%08x]", hr);
        return hr;
    }
    hr = SerializeSystemTime(&systemTime, output);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** ::SerializeFileTime() - SerializeSystemTime() failed. [0x%08x]", hr);
    return hr;
}
