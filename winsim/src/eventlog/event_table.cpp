#include "eventlog/event_table.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "core/text.h"

#include <algorithm>
#include <chrono>
#include <ctime>

WINSIM_MACHINE_SCHEMA(
    "CREATE TABLE IF NOT EXISTS event_log(id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
    "pid INTEGER NOT NULL, log TEXT NOT NULL, source TEXT NOT NULL, type INTEGER NOT NULL, "
    "category INTEGER NOT NULL, event_id INTEGER NOT NULL, user_sid TEXT NOT NULL DEFAULT '', "
    "data BLOB)");
WINSIM_MACHINE_SCHEMA(
    "CREATE TABLE IF NOT EXISTS event_log_string(event INTEGER NOT NULL, idx INTEGER NOT NULL, "
    "text TEXT NOT NULL, PRIMARY KEY(event, idx))");

namespace winsim::eventlog
{
std::vector<Event> ReadAll()
{
    std::vector<Event> events;
    machine::Statement st("SELECT id, time, pid, log, source, type, category, event_id, user_sid, data "
                          "FROM event_log ORDER BY id");
    while (st.Step())
    {
        Event e;
        e.id = st.Int(0);
        e.time = st.Text(1);
        e.pid = static_cast<unsigned long>(st.Int(2));
        e.log = st.Text(3);
        e.source = st.Text(4);
        e.type = static_cast<int>(st.Int(5));
        e.category = static_cast<int>(st.Int(6));
        e.eventId = static_cast<unsigned long>(st.Int(7));
        e.userSid = st.Text(8);
        e.data = st.IsNull(9) ? std::string() : st.Blob(9);
        events.push_back(std::move(e));
    }
    machine::Statement strings("SELECT text FROM event_log_string WHERE event = ? ORDER BY idx");
    for (auto& e : events)
    {
        strings.Reset();
        strings.Bind(1, e.id);
        while (strings.Step())
            e.strings.push_back(strings.Text(0));
    }
    return events;
}

void Append(Event& event)
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    event.time = stamp;
    event.pid = process::Current().pid;

    machine::Statement row("INSERT INTO event_log(time, pid, log, source, type, category, event_id, user_sid, "
                           "data) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    row.Bind(1, std::string_view(event.time))
        .Bind(2, static_cast<long long>(event.pid))
        .Bind(3, std::string_view(event.log))
        .Bind(4, std::string_view(event.source))
        .Bind(5, static_cast<long long>(event.type))
        .Bind(6, static_cast<long long>(event.category))
        .Bind(7, static_cast<long long>(event.eventId))
        .Bind(8, std::string_view(event.userSid));
    if (event.data.empty())
        row.BindNull(9);
    else
        row.BindBlob(9, event.data.data(), event.data.size());
    row.Step();
    machine::Statement id("SELECT last_insert_rowid()");
    id.Step();
    event.id = id.Int(0);
    machine::Statement text("INSERT INTO event_log_string(event, idx, text) VALUES(?, ?, ?)");
    for (size_t i = 0; i < event.strings.size(); ++i)
    {
        text.Reset();
        text.Bind(1, event.id).Bind(2, static_cast<long long>(i)).Bind(3, std::string_view(event.strings[i]));
        text.Step();
    }
}

unsigned long long RecordSize(const Event& event)
{
    constexpr unsigned long long kHeader = 56; // the fixed part of a log file's record
    unsigned long long size = kHeader + 2 * (text::FromUtf8(event.source).size() + 1);
    if (!event.userSid.empty())
    {
        // "S-1-<authority>-<sub>...": 8 bytes and 4 per sub-authority.
        auto dashes = static_cast<unsigned long long>(std::count(event.userSid.begin(), event.userSid.end(), '-'));
        size += 8 + 4 * (dashes > 2 ? dashes - 2 : 0);
    }
    for (const auto& s : event.strings)
        size += 2 * (text::FromUtf8(s).size() + 1);
    size += event.data.size();
    return (size + 3) / 4 * 4 + 4;
}

unsigned long long LogSize(const std::string& log)
{
    unsigned long long size = 0;
    for (const auto& e : ReadAll())
        if (e.log == log)
            size += RecordSize(e);
    return size;
}

std::string TypeName(int type)
{
    switch (type)
    {
    case 0:
        return "Success";
    case 1:
        return "Error";
    case 2:
        return "Warning";
    case 4:
        return "Information";
    case 8:
        return "Audit Success";
    case 16:
        return "Audit Failure";
    default:
        return std::to_string(type);
    }
}
} // namespace winsim::eventlog
