// Whether the machine's database can be trusted: SQLite's quick check reads every page (a few
// milliseconds for a machine's database).
#include "core/store_check.h"

#include "core/machine.h"
#include "core/sqlite_library.h"

#include <winsim/unique_resource.h>

namespace winsim::machine
{
namespace
{
struct ConnectionTraits
{
    using Type = sqlite3*;
    static Type Null() { return nullptr; }
    static bool Valid(Type db) { return db != nullptr; }
    static int Close(Type db) { return sqlite::Api().close_v2(db); }
    static constexpr int kClosedOk = SQLITE_OK;
};
struct StatementTraits
{
    using Type = sqlite3_stmt*;
    static Type Null() { return nullptr; }
    static bool Valid(Type st) { return st != nullptr; }
    static int Close(Type st) { return sqlite::Api().finalize(st); }
    static constexpr int kClosedOk = SQLITE_OK;
};

// A damage SQLite reports as an error rather than as lines of the check.
bool IsDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
} // namespace

std::optional<std::string> MachineStoreDamage()
{
    const auto& api = sqlite::Api();
    sqlite::OwnStoreScope own;
    const auto file = (PrefixPath() / "machine.db").string();
    UniqueResource<ConnectionTraits> db;
    const int opened = api.open_v2(file.c_str(), db.Out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite's words for a damage, or nothing for a failure of another kind (a busy or missing
    // file), which the command meets and reports as its own.
    auto damage = [&](int rc) -> std::optional<std::string> {
        if (!IsDamage(rc))
            return std::nullopt;
        return std::string(db ? api.errmsg(db.Get()) : api.errstr(rc));
    };
    if (opened != SQLITE_OK)
        return damage(opened);
    api.busy_timeout(db.Get(), 30000);
    UniqueResource<StatementTraits> st;
    int rc = api.prepare_v2(db.Get(), "PRAGMA quick_check", -1, st.Out(), nullptr);
    if (rc != SQLITE_OK)
        return damage(rc);
    // The check answers one row "ok", or a row for each fault it found.
    std::string faults;
    while ((rc = api.step(st.Get())) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*>(api.column_text(st.Get(), 0));
        // A fault's row may begin with the line of the schema it is in ("*** in database main ***").
        std::string row = text ? text : "";
        for (size_t start = 0; start <= row.size();)
        {
            size_t end = row.find('\n', start);
            if (end == std::string::npos)
                end = row.size();
            const std::string line = row.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line == "ok" || line.rfind("*** in database", 0) == 0)
                continue;
            faults += (faults.empty() ? "" : "; ") + line;
        }
    }
    if (rc != SQLITE_DONE)
        return damage(rc);
    if (faults.empty())
        return std::nullopt;
    return faults;
}

std::string MachineStoreDamageMessage(const std::string& damage)
{
    const auto file = PrefixPath() / "machine.db";
    return "the machine's database " + file.string() + " is damaged (SQLite: " + damage +
           "); stop the machine ('winsim server --stop'), move machine.db and its -wal and -shm files aside "
           "and make the machine again with 'winsim init', then restore its registry from a .reg export "
           "('winsim reg import FILE') if you have one";
}
} // namespace winsim::machine
