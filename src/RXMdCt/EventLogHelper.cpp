#include "EventLogHelper.h"

#include "EventLog.h"
#include "EventLogConfig.h"
#include "EventProvider.h"
#include "EventProviderFactory.h"
#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

namespace EventLogHelper
{
HRESULT WriteEventLog(RX::DataTypes::EventData* event)
{
    KVTRACE(Level::EnterLeave, u"[Enter] EventLogHelper::WriteEventLog()...");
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
} // namespace EventLogHelper
