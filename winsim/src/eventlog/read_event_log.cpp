// OpenEventLogW, CloseEventLog, ReadEventLogW.
//
// A reader's handle names one log and remembers the number of the last record it read, so that
// a sequential read goes on from there. Records are built from the machine's event table in the
// layout a log file keeps them in; their number is the event's row in the table, which grows
// with every event written, so numbers keep the order of writing within a log.
#include <winbase.h>

#include "core/builtin_modules.h"
#include "core/guarded.h"
#include "core/handles.h"
#include "core/text.h"
#include "eventlog/api_frame.h"
#include "eventlog/event_table.h"
#include "eventlog/logs.h"
#include "security/sid.h"
#include "services/status_store.h"

#include <errhandlingapi.h>
#include <winsvc.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
using namespace winsim;

constexpr DWORD kRecordSignature = 0x654c664c; // "LfLe"

class EventLogReader : public KernelObject
{
public:
    explicit EventLogReader(std::u16string log) : log(std::move(log)) {}
    const char* TypeName() const override { return "EventLogReader"; }

    const std::u16string log;
    long long lastRead = 0; // the number of the record read last; 0 before the first read
};

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970 (UTC).
DWORD Seconds(const std::string& stamp)
{
    std::tm utc{};
    if (!strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc))
        return 0;
    return static_cast<DWORD>(timegm(&utc));
}

void Put(std::vector<BYTE>& out, const void* data, size_t size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void PutText(std::vector<BYTE>& out, const std::u16string& text)
{
    Put(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void Align(std::vector<BYTE>& out)
{
    out.resize((out.size() + 3) / 4 * 4, 0);
}

// The event as a log file's record.
std::vector<BYTE> Record(const eventlog::Event& event)
{
    EVENTLOGRECORD header{};
    header.Reserved = kRecordSignature;
    header.RecordNumber = static_cast<DWORD>(event.id);
    header.ClosingRecordNumber = 0;
    header.TimeGenerated = header.TimeWritten = Seconds(event.time);
    header.EventID = static_cast<DWORD>(event.eventId);
    header.EventType = static_cast<WORD>(event.type);
    header.NumStrings = static_cast<WORD>(event.strings.size());
    header.EventCategory = static_cast<WORD>(event.category);

    std::vector<BYTE> out(sizeof header);
    PutText(out, text::FromUtf8(event.source));
    PutText(out, u""); // the computer: this one
    Align(out);
    if (auto sid = event.userSid.empty() ? std::nullopt : security::ParseSid(text::FromUtf8(event.userSid)))
    {
        header.UserSidOffset = static_cast<DWORD>(out.size());
        header.UserSidLength = static_cast<DWORD>(sid->size());
        Put(out, sid->data(), sid->size());
    }
    else
    {
        header.UserSidOffset = static_cast<DWORD>(out.size());
    }
    header.StringOffset = static_cast<DWORD>(out.size());
    for (const auto& s : event.strings)
        PutText(out, text::FromUtf8(s));
    header.DataOffset = static_cast<DWORD>(out.size());
    header.DataLength = static_cast<DWORD>(event.data.size());
    Put(out, event.data.data(), event.data.size());
    Align(out);
    header.Length = static_cast<DWORD>(out.size() + sizeof(DWORD));
    Put(out, &header.Length, sizeof(DWORD));
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

DWORD Open(LPCWSTR server, LPCWSTR name, HANDLE& handle)
{
    if (server && *server)
        return RPC_S_SERVER_UNAVAILABLE;
    if (!name || !*name)
        return ERROR_INVALID_PARAMETER;
    if (services::ReadStatus(u"EventLog").state != SERVICE_RUNNING)
        return RPC_S_SERVER_UNAVAILABLE;
    std::u16string log = eventlog::LogOfName(name);
    // The security log is read only with the privilege this layer grants to no program.
    if (text::EqualNoCase(log, u"Security"))
        return ERROR_PRIVILEGE_NOT_HELD;
    handle = handles::Insert(std::make_shared<EventLogReader>(std::move(log)));
    return ERROR_SUCCESS;
}

DWORD Read(HANDLE handle, DWORD flags, DWORD offset, LPVOID buffer, DWORD size, DWORD* bytesRead,
           DWORD* needed)
{
    auto reader = handles::LookupAs<EventLogReader>(handle);
    if (!reader)
        return ERROR_INVALID_HANDLE;
    const DWORD how = flags & (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_SEEK_READ);
    const DWORD direction = flags & (EVENTLOG_FORWARDS_READ | EVENTLOG_BACKWARDS_READ);
    if (!buffer || !bytesRead || !needed || (how != EVENTLOG_SEQUENTIAL_READ && how != EVENTLOG_SEEK_READ) ||
        (direction != EVENTLOG_FORWARDS_READ && direction != EVENTLOG_BACKWARDS_READ) ||
        (flags & ~(how | direction)) != 0 || size > 0x7FFFF)
        return ERROR_INVALID_PARAMETER;
    *bytesRead = 0;
    *needed = 0;
    const bool backwards = direction == EVENTLOG_BACKWARDS_READ;
    const std::string log = text::ToUtf8(reader->log);
    std::vector<eventlog::Event> events;
    for (auto& event : eventlog::ReadAll())
        if (text::EqualNoCase(event.log, log))
            events.push_back(std::move(event));
    if (backwards)
        std::reverse(events.begin(), events.end());

    // The first record to read: the seek's, or the next one after the last read.
    size_t first = events.size();
    for (size_t i = 0; i < events.size(); ++i)
    {
        const long long number = events[i].id;
        const bool starts = how == EVENTLOG_SEEK_READ ? number == static_cast<long long>(offset)
                            : reader->lastRead == 0   ? true
                            : backwards               ? number < reader->lastRead
                                                      : number > reader->lastRead;
        if (starts)
        {
            first = i;
            break;
        }
    }
    if (first == events.size())
        return how == EVENTLOG_SEEK_READ ? ERROR_INVALID_PARAMETER : ERROR_HANDLE_EOF;

    BYTE* out = static_cast<BYTE*>(buffer);
    for (size_t i = first; i < events.size(); ++i)
    {
        const std::vector<BYTE> record = Record(events[i]);
        if (*bytesRead + record.size() > size)
        {
            if (*bytesRead != 0)
                break;
            *needed = static_cast<DWORD>(record.size());
            return ERROR_INSUFFICIENT_BUFFER;
        }
        std::memcpy(out + *bytesRead, record.data(), record.size());
        *bytesRead += static_cast<DWORD>(record.size());
        reader->lastRead = events[i].id;
    }
    return ERROR_SUCCESS;
}
} // namespace

HANDLE OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName)
{
    return winsim::eventlog::Opened("OpenEventLogW", [&](HANDLE& handle)
                                    { return Open(lpUNCServerName, lpSourceName, handle); });
}

BOOL CloseEventLog(HANDLE hEventLog)
{
    return winsim::eventlog::CloseAs<EventLogReader>(hEventLog);
}

BOOL ReadEventLogW(HANDLE hEventLog, DWORD dwReadFlags, DWORD dwRecordOffset, LPVOID lpBuffer,
                   DWORD nNumberOfBytesToRead, DWORD* pnBytesRead, DWORD* pnMinNumberOfBytesNeeded)
{
    return winsim::eventlog::Result(winsim::Guarded("eventlog", "ReadEventLogW", ERROR_INTERNAL_ERROR,
                                                    [&]
                                                    {
                                                        return Read(hEventLog, dwReadFlags, dwRecordOffset,
                                                                    lpBuffer, nNumberOfBytesToRead,
                                                                    pnBytesRead, pnMinNumberOfBytesNeeded);
                                                    }));
}

WINSIM_EXPORT("advapi32.dll", OpenEventLogW);
WINSIM_EXPORT("advapi32.dll", CloseEventLog);
WINSIM_EXPORT("advapi32.dll", ReadEventLogW);
