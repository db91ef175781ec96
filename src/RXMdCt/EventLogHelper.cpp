#include "EventLogHelper.h"

#include "EventLog.h"
#include "EventLogConfig.h"
#include "EventProvider.h"
#include "EventProviderFactory.h"
#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"
#include "UploadDataEditor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Level = KvCommon::TraceLevel;

namespace EventLogHelper
{
namespace
{
// The one-shot write: configuration, providers, the event log, the write, the teardown.
HRESULT WriteEventLogOnce(RX::DataTypes::EventData* event)
{
    CEventLogConfig eventlog_config(nullptr);
    HRESULT hr = eventlog_config.Load();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - eventlog_config.Load() failed. [0x%08x]", hr);
        return hr;
    }
    EventLogCategoryConfigMap categories;
    hr = GetRXEventLogProviderConfig(categories);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - ::GetRXEventLogProviderConfig() failed. [0x%08x]",
                hr);
        return hr;
    }
    CEventProviderFactory factory(categories, &eventlog_config);
    CEventLog eventlog(factory, eventlog_config);
    hr = eventlog.Initialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - eventlog.Initialize() failed. [0x%08x]", hr);
        return hr;
    }
    const DWORD synchronous = 0;
    hr = eventlog.WriteEvent(synchronous, event);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - eventlog.WriteEvent() failed. [0x%08x]", hr);
    eventlog.Uninitialize();
    KVTRACE(Level::EnterLeave, u"[Leave] EventLogHelper::WriteEventLog()...");
    return hr;
}

// The event log and the source that events of the category are written to.
const EventLogCategoryConfig* CategoryConfig(const EventLogCategoryConfigMap& categories, WORD category)
{
    auto config = categories.find(category);
    if (config == categories.end())
        config = categories.find(kDefaultEventCategory);
    return config == categories.end() ? nullptr : &config->second;
}

std::u16string EventSourceOf(WORD category)
{
    EventLogCategoryConfigMap categories;
    const EventLogCategoryConfig* config =
        SUCCEEDED(GetRXEventLogProviderConfig(categories)) ? CategoryConfig(categories, category) : nullptr;
    return config ? config->SourceName : std::u16string();
}

// The records of the log that the event's category writes to, newest first, each with its
// source, until `next` answers false or the log ends: 0x00040200, or the HRESULT_FROM_WIN32
// form of the error of opening or reading the log.
template <class Next> HRESULT ReadNewestFirst(const RX::DataTypes::EventLogData& event, Next next)
{
    KVTRACE(Level::EnterLeave, u"[Enter] EventLogHelper::ReadNewestFirst()...");
    try
    {
        EventLogCategoryConfigMap categories;
        HRESULT hr = GetRXEventLogProviderConfig(categories);
        if (FAILED(hr))
            return hr;
        const EventLogCategoryConfig* config = CategoryConfig(categories, event.GetEventHeader().Category);
        if (!config)
            return RX::Result::kInvalidState;
        std::unique_ptr<void, BOOL (*)(HANDLE)> log(::OpenEventLogW(nullptr, config->LogName.c_str()), &::CloseEventLog);
        if (!log)
        {
            const DWORD dwError = ::GetLastError();
            KVTRACE(Level::Failure, u"*** EventLogHelper::ReadNewestFirst() - OpenEventLogW(%s) failed. [0x%08x]",
                    config->LogName.c_str(), dwError);
            return HRESULT_FROM_WIN32(dwError);
        }
        std::vector<BYTE> buffer(0x10000);
        for (;;)
        {
            DWORD dwRead = 0, dwNeeded = 0;
            if (!::ReadEventLogW(log.get(), EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &dwRead, &dwNeeded))
            {
                const DWORD dwError = ::GetLastError();
                if (dwError == ERROR_HANDLE_EOF)
                    break;
                if (dwError == ERROR_INSUFFICIENT_BUFFER && dwNeeded > buffer.size())
                {
                    buffer.resize(dwNeeded);
                    continue;
                }
                KVTRACE(Level::Failure, u"*** EventLogHelper::ReadNewestFirst() - ReadEventLogW() failed. [0x%08x]",
                        dwError);
                return HRESULT_FROM_WIN32(dwError);
            }
            for (DWORD at = 0; at + sizeof(EVENTLOGRECORD) <= dwRead;)
            {
                EVENTLOGRECORD record;
                std::memcpy(&record, buffer.data() + at, sizeof record);
                if (record.Length < sizeof record || record.Length > dwRead - at)
                    return RX::Result::kInvalidState;
                const auto* source = reinterpret_cast<const WCHAR*>(buffer.data() + at + sizeof record);
                const size_t sourceChars = (record.Length - sizeof record) / sizeof(WCHAR);
                if (!next(record, std::u16string(source, std::find(source, source + sourceChars, u'\0'))))
                {
                    KVTRACE(Level::EnterLeave, u"[Leave] EventLogHelper::ReadNewestFirst()...");
                    return RX::Result::kSuccess;
                }
                at += record.Length;
            }
        }
        KVTRACE(Level::EnterLeave, u"[Leave] EventLogHelper::ReadNewestFirst()...");
        return RX::Result::kSuccess;
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::ReadNewestFirst() - memory allocate error.");
        return RX::Result::kNoMemory;
    }
}
} // namespace

HRESULT WriteEventLog(RX::DataTypes::EventData* event)
{
    KVTRACE(Level::EnterLeave, u"[Enter] EventLogHelper::WriteEventLog()...");
    // The configuration and the category maps allocate: no exception leaves.
    try
    {
        return WriteEventLogOnce(event);
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - memory allocate error.");
        return RX::Result::kNoMemory;
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteEventLog() - exception occurs.");
        return RX::Result::kFailed;
    }
}

HRESULT NewestEventNumber(const RX::DataTypes::EventLogData& event, DWORD& number)
{
    number = 0;
    return ReadNewestFirst(event, [&](const EVENTLOGRECORD& record, const std::u16string&) {
        number = record.RecordNumber;
        return false;
    });
}

HRESULT FindEvent(const RX::DataTypes::EventLogData& event, DWORD afterNumber, const FILETIME& since, bool& found)
{
    found = false;
    const RX::DataTypes::EventLogHeader& header = event.GetEventHeader();
    // Seconds since 1970 of the FILETIME (100 ns since 1601).
    const ULONGLONG ticks = (static_cast<ULONGLONG>(since.dwHighDateTime) << 32) | since.dwLowDateTime;
    const ULONGLONG sinceSeconds = ticks / 10000000ULL - 11644473600ULL;
    return ReadNewestFirst(event, [&](const EVENTLOGRECORD& record, const std::u16string& source) {
        if (record.RecordNumber <= afterNumber || record.TimeGenerated < sinceSeconds)
            return false;
        found = record.EventID == header.EventId && record.EventType == header.EventType &&
                record.EventCategory == header.Category && source == EventSourceOf(header.Category);
        return !found;
    });
}

HRESULT WriteMsgToDB(RX::Interface::IValueData* value, const std::u16string& sqliteDirectory,
                     const std::u16string& databasePath)
{
    KVTRACE(Level::EnterLeave, u"[Enter] EventLogHelper::WriteMsgToDB()...");
    constexpr int64_t kNoSizeCap = 0;
    constexpr int64_t kPurgeUnit = 20;
    std::u16string path = databasePath;
    if (path.empty())
    {
        path = GetInstalledFolder();
        if (!path.empty())
        {
            KvCommon::String::AddBackslash(path);
            path += u"rxclevent.db";
        }
    }
    if (path.empty() || sqliteDirectory.empty())
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteMsgToDB() - the installation folder is empty. [0x%08x]",
                RX::Result::kEmptyArgument);
        return RX::Result::kEmptyArgument;
    }
    UploadDataEditor db_editor(sqliteDirectory, path);
    HRESULT hr = db_editor.Initialize(kNoSizeCap, kPurgeUnit);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteMsgToDB() - db_editor.Initialize() failed. [0x%08x]", hr);
        return hr;
    }
    HRESULT result = db_editor.Execute(value);
    if (FAILED(result))
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteMsgToDB() - db_editor.Execute() failed. [0x%08x]", result);
    hr = db_editor.Uninitialize();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** EventLogHelper::WriteMsgToDB() - db_editor.Uninitialize() failed. [0x%08x]", hr);
    if (FAILED(result))
        return result;
    KVTRACE(Level::EnterLeave, u"[Leave] EventLogHelper::WriteMsgToDB()...");
    return FAILED(hr) ? hr : RX::Result::kSuccess;
}
} // namespace EventLogHelper
