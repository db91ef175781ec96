#include "core/journal.h"

#include "core/machine.h"
#include "core/process_context.h"

#include <chrono>
#include <ctime>

// How many entries the journal keeps (winsim/machine.h and the README say so too).
#define WINSIM_JOURNAL_ENTRIES "10000"

// The journal keeps its newest entries, as an event log of a fixed size overwrites its oldest:
// each entry written past the limit drops the oldest, in the statement that writes it.
WINSIM_MACHINE_SCHEMA("CREATE TABLE IF NOT EXISTS journal(id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
                      "pid INTEGER NOT NULL, source TEXT NOT NULL, text TEXT NOT NULL);"
                      "CREATE TRIGGER IF NOT EXISTS journal_kept AFTER INSERT ON journal BEGIN"
                      " DELETE FROM journal WHERE id <= new.id - " WINSIM_JOURNAL_ENTRIES "; END;");

namespace winsim::journal
{
void Write(std::string_view source, std::string_view text)
{
    try
    {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char stamp[40];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
        std::string time = std::string(stamp) + "." + std::to_string(1000 + millis).substr(1) + "Z";
        machine::Statement st("INSERT INTO journal(time, pid, source, text) VALUES(?, ?, ?, ?)");
        st.Bind(1, std::string_view(time))
            .Bind(2, static_cast<long long>(process::Current().pid))
            .Bind(3, source)
            .Bind(4, text);
        st.Step();
    }
    catch (const machine::DbError&)
    {
    }
}

std::vector<Entry> ReadAll()
{
    std::vector<Entry> entries;
    machine::Statement st("SELECT id, time, pid, source, text FROM journal ORDER BY id");
    while (st.Step())
        entries.push_back({st.Int(0), st.Text(1), static_cast<unsigned long>(st.Int(2)), st.Text(3), st.Text(4)});
    return entries;
}
} // namespace winsim::journal
