// RegisterEventSourceW, DeregisterEventSource, ReportEventW.
//
// The machine's event-log service is the "EventLog" service: while it is not running no
// source can be registered (RPC_S_SERVER_UNAVAILABLE, as when its endpoint is gone). A
// registered source is a handle that remembers its log; each report appends one record to the
// machine's event table, unless the log's "MaxSize" would be passed, when the log is full
// (ERROR_LOG_FILE_FULL: the machine's logs do not overwrite).
#include <winbase.h>

#include "core/builtin_modules.h"
#include "core/guarded.h"
#include "core/handles.h"
#include "core/machine.h"
#include "core/text.h"
#include "eventlog/api_frame.h"
#include "eventlog/event_table.h"
#include "eventlog/logs.h"
#include "security/sid.h"
#include "services/status_store.h"

#include <errhandlingapi.h>
#include <winsvc.h>

namespace
{
using namespace winsim;

class EventSource : public KernelObject
{
public:
    EventSource(std::u16string log, std::u16string source) : log(std::move(log)), source(std::move(source)) {}
    const char* TypeName() const override { return "EventSource"; }

    const std::u16string log;
    const std::u16string source;
};

bool IsLocalComputer(LPCWSTR server)
{
    return !server || !*server;
}

DWORD Register(LPCWSTR server, LPCWSTR name, HANDLE& handle)
{
    if (!IsLocalComputer(server))
        return RPC_S_SERVER_UNAVAILABLE;
    if (!name || !*name)
        return ERROR_INVALID_PARAMETER;
    if (services::ReadStatus(u"EventLog").state != SERVICE_RUNNING)
        return RPC_S_SERVER_UNAVAILABLE;
    std::u16string log = eventlog::LogOfSource(name);
    // The security log takes only the system's own events.
    if (text::EqualNoCase(log, u"Security"))
        return ERROR_ACCESS_DENIED;
    handle = handles::Insert(std::make_shared<EventSource>(std::move(log), name));
    return ERROR_SUCCESS;
}

DWORD Report(HANDLE handle, WORD type, WORD category, DWORD id, PSID sid, WORD count, DWORD dataSize,
             LPCWSTR* strings, LPVOID data)
{
    auto source = handles::LookupAs<EventSource>(handle);
    if (!source)
        return ERROR_INVALID_HANDLE;
    if ((count && !strings) || (dataSize && !data))
        return ERROR_INVALID_PARAMETER;
    if (sid && !security::ValidSid(sid))
        return ERROR_INVALID_SID;
    eventlog::Event event;
    event.log = text::ToUtf8(source->log);
    event.source = text::ToUtf8(source->source);
    event.type = type;
    event.category = category;
    event.eventId = id;
    if (sid)
        event.userSid = text::ToUtf8(security::FormatSid(sid));
    for (WORD i = 0; i < count; ++i)
        event.strings.push_back(strings[i] ? text::ToUtf8(strings[i]) : std::string());
    if (dataSize)
        event.data.assign(static_cast<const char*>(data), dataSize);

    machine::Transaction transaction;
    if (auto maxSize = eventlog::MaxSize(source->log))
        if (eventlog::LogSize(event.log) + eventlog::RecordSize(event) > *maxSize)
            return ERROR_LOG_FILE_FULL;
    eventlog::Append(event);
    transaction.Commit();
    return ERROR_SUCCESS;
}
} // namespace

HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName)
{
    return winsim::eventlog::Opened("RegisterEventSourceW", [&](HANDLE& handle)
                                    { return Register(lpUNCServerName, lpSourceName, handle); });
}

BOOL DeregisterEventSource(HANDLE hEventLog)
{
    return winsim::eventlog::CloseAs<EventSource>(hEventLog);
}

BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                  WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData)
{
    return winsim::eventlog::Result(winsim::Guarded("eventlog", "ReportEventW", ERROR_INTERNAL_ERROR,
                                                    [&]
                                                    {
                                                        return Report(hEventLog, wType, wCategory, dwEventID,
                                                                      lpUserSid, wNumStrings, dwDataSize,
                                                                      lpStrings, lpRawData);
                                                    }));
}

WINSIM_EXPORT("advapi32.dll", RegisterEventSourceW);
WINSIM_EXPORT("advapi32.dll", DeregisterEventSource);
WINSIM_EXPORT("advapi32.dll", ReportEventW);
