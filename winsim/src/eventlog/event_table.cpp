#include "eventlog/event_table.h"

#include "core/machine.h"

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
