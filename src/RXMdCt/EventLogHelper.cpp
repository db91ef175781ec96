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

#include <new>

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
