#include "registry/store.h"

#include "core/file_time.h"
#include "core/journal.h"
#include "core/machine.h"
#include "core/text.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

WINSIM_MACHINE_SCHEMA("CREATE TABLE IF NOT EXISTS reg_key("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " parent INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " upper TEXT NOT NULL,"
                      " class TEXT NOT NULL DEFAULT '',"
                      " written INTEGER NOT NULL DEFAULT 0,"
                      " sd BLOB,"
                      " UNIQUE(parent, upper));"
                      "CREATE TABLE IF NOT EXISTS reg_value("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " key INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " upper TEXT NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " data BLOB NOT NULL,"
                      " UNIQUE(key, upper));"
                      "CREATE INDEX IF NOT EXISTS reg_key_name_length ON reg_key(parent, length(upper));"
                      "CREATE INDEX IF NOT EXISTS reg_key_class_length ON reg_key(parent, length(class));"
                      "CREATE INDEX IF NOT EXISTS reg_value_order ON reg_value(key, id);"
                      "CREATE INDEX IF NOT EXISTS reg_value_name_length ON reg_value(key, length(upper));"
                      "CREATE INDEX IF NOT EXISTS reg_value_data_length ON reg_value(key, length(data));"
                      "CREATE TABLE IF NOT EXISTS reg_count("
                      " key INTEGER PRIMARY KEY,"
                      " subkeys INTEGER NOT NULL DEFAULT 0,"
                      " nvalues INTEGER NOT NULL DEFAULT 0);"
                      "CREATE TRIGGER IF NOT EXISTS reg_key_added AFTER INSERT ON reg_key BEGIN"
                      " INSERT INTO reg_count(key, subkeys) VALUES(new.parent, 1)"
                      " ON CONFLICT(key) DO UPDATE SET subkeys = subkeys + 1; END;"
                      "CREATE TRIGGER IF NOT EXISTS reg_key_removed AFTER DELETE ON reg_key BEGIN"
                      " UPDATE reg_count SET subkeys = subkeys - 1 WHERE key = old.parent;"
                      " DELETE FROM reg_count WHERE key = old.id; END;"
                      "CREATE TRIGGER IF NOT EXISTS reg_value_added AFTER INSERT ON reg_value BEGIN"
                      " INSERT INTO reg_count(key, nvalues) VALUES(new.key, 1)"
                      " ON CONFLICT(key) DO UPDATE SET nvalues = nvalues + 1; END;"
                      "CREATE TRIGGER IF NOT EXISTS reg_value_removed AFTER DELETE ON reg_value BEGIN"
                      " UPDATE reg_count SET nvalues = nvalues - 1 WHERE key = old.key; END;"
                      "CREATE TABLE IF NOT EXISTS reg_format(version INTEGER NOT NULL);"
                      "INSERT OR IGNORE INTO reg_key(id, parent, name, upper) VALUES"
                      " (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
                      " (2, 0, 'HKEY_USERS', 'HKEY_USERS');");

namespace winsim::registry
{
namespace
{
using machine::Statement;

FILETIME ToFileTime(long long value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(value) >> 32);
    return ft;
}

// The stored forms of a name: as given, and upper-cased for lookups and order.
std::string Stored(std::u16string_view text)
{
    return text::ToUnitUtf8(text);
}

std::string SortKey(std::u16string_view name)
{
    return text::ToUnitUtf8(text::Upper(name));
}

std::u16string Read(const Statement& st, int column)
{
    return text::FromUnitUtf8(st.Text(column));
}

// The format of the rows this build writes. 1: names one unit at a time, upper-cased with
// the full case mapping, and reg_count filled.
constexpr long long kFormat = 1;

bool FormatIsCurrent()
{
    Statement st("SELECT max(version) FROM reg_format");
    return st.Step() && st.Int(0) >= kFormat;
}

// Brings the names of one table (reg_key or reg_value, `owner` its parent column) to the
// current form. Two names that compared apart before and equal now both stay: the later
// one keeps its former sort key, and the journal says so.
void RewriteNames(const std::string& table, const std::string& owner, bool hasClass)
{
    struct Row
    {
        long long id;
        std::string name, upper, cls;
    };
    std::vector<Row> rows;
    {
        Statement st("SELECT id, name, upper, " + std::string(hasClass ? "class" : "''") + " FROM " + table);
        while (st.Step())
            rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Text(3)});
    }
    for (const auto& row : rows)
    {
        std::u16string name = text::FromUnitUtf8(row.name);
        std::string stored = Stored(name), upper = SortKey(name), cls = Stored(text::FromUnitUtf8(row.cls));
        if (stored == row.name && upper == row.upper && cls == row.cls)
            continue;
        Statement update("UPDATE OR IGNORE " + table + " SET name = ?, upper = ?" +
                         (hasClass ? ", class = ?4" : "") + " WHERE id = ?3 RETURNING id");
        update.Bind(1, std::string_view(stored)).Bind(2, std::string_view(upper)).Bind(3, row.id);
        if (hasClass)
            update.Bind(4, std::string_view(cls));
        bool updated = update.Step();
        while (update.Step())
        {
        }
        if (updated)
            continue;
        Statement keep("UPDATE " + table + " SET name = ?" + (hasClass ? ", class = ?3" : "") +
                       " WHERE id = ?2");
        keep.Bind(1, std::string_view(stored)).Bind(2, row.id);
        if (hasClass)
            keep.Bind(3, std::string_view(cls));
        keep.Step();
        journal::Write("registry", table + " row " + std::to_string(row.id) + " \"" + text::ToUtf8(name) +
                                       "\" keeps its former sort key: a name beside it under the same " +
                                       owner + " now compares equal to it");
    }
}

void Migrate()
{
    if (FormatIsCurrent())
        return;
    machine::Transaction transaction;
    if (FormatIsCurrent())
        return;
    RewriteNames("reg_key", "parent", true);
    RewriteNames("reg_value", "key", false);
    machine::Exec(
        "DELETE FROM reg_count;"
        "INSERT INTO reg_count(key, subkeys) SELECT parent, count(*) FROM reg_key GROUP BY parent;"
        "INSERT INTO reg_count(key, nvalues) SELECT key, count(*) FROM reg_value WHERE true GROUP BY key"
        " ON CONFLICT(key) DO UPDATE SET nvalues = excluded.nvalues;"
        "DELETE FROM reg_format;");
    Statement version("INSERT INTO reg_format(version) VALUES(?)");
    version.Bind(1, kFormat).Step();
    transaction.Commit();
}
} // namespace

WINSIM_MACHINE_MIGRATION(Migrate);

bool Exists(KeyId key)
{
    Statement st("SELECT 1 FROM reg_key WHERE id = ?");
    st.Bind(1, key);
    return st.Step();
}

namespace
{
constexpr size_t kLevelsPerStatement = 16;

// The statement that walks `levels` names down from ?1 in one join: ?2, ?3, ... are the
// names' sort keys. Each text is built when a walk of that many levels first needs it (a
// process walks a few depths of the sixteen), and kept prepared like every other; never
// destroyed, since a process's static destructors may still open keys after it would have gone.
const std::string& PathStatement(size_t levels)
{
    static std::mutex& lock = *new std::mutex;
    static std::vector<std::string>& texts = *new std::vector<std::string>(kLevelsPerStatement + 1);
    std::lock_guard<std::mutex> guard(lock);
    std::string& sql = texts[levels];
    if (sql.empty())
    {
        std::string last = "k" + std::to_string(levels);
        sql = "SELECT " + last + ".id, " + last + ".sd FROM reg_key k1";
        for (size_t i = 2; i <= levels; ++i)
            sql += " JOIN reg_key k" + std::to_string(i) + " ON k" + std::to_string(i) + ".parent = k" +
                   std::to_string(i - 1) + ".id AND k" + std::to_string(i) + ".upper = ?" + std::to_string(i + 1);
        sql += " WHERE k1.parent = ?1 AND k1.upper = ?2";
    }
    return sql;
}
} // namespace

namespace
{
// How many walks of one depth a thread makes a level at a time before it walks that depth in
// one join. Preparing the join costs more the more levels it has (about 45 K instructions for
// one level, 190 K for four, 330 K for six) and a step of it less than a step per level: a
// program that opens a few keys once (a verb run) never prepares a join it would use once or
// twice, and a thread that walks one depth again and again soon walks it in one statement.
constexpr int kWalksBeforeJoin = 4;
thread_local std::array<int, kLevelsPerStatement + 1> t_walksOfDepth{};

// One level after another, in one read transaction so that the walk reads one state of the
// registry, as the join does.
std::optional<FoundKey> WalkLevels(FoundKey found, const std::string* sortKeys, size_t levels)
{
    machine::ReadTransaction together;
    for (size_t i = 0; i < levels; ++i)
    {
        Statement st(PathStatement(1));
        st.Bind(1, found.id).Bind(2, std::string_view(sortKeys[i]));
        if (!st.Step())
            return std::nullopt;
        found.id = st.Int(0);
        if (i + 1 == levels)
            found.sd = st.IsNull(1) ? std::string() : st.Blob(1);
    }
    return found;
}

// The walk itself: one statement per kLevelsPerStatement levels, or a level at a time.
std::optional<FoundKey> ReadPath(KeyId from, const std::vector<std::string>& sortKeys)
{
    if (sortKeys.empty())
    {
        auto sd = Descriptor(from);
        if (!sd)
            return std::nullopt;
        return FoundKey{from, *sd};
    }
    FoundKey found{from, {}};
    for (size_t start = 0; start < sortKeys.size(); start += kLevelsPerStatement)
    {
        size_t levels = std::min(kLevelsPerStatement, sortKeys.size() - start);
        if (levels > 1 && t_walksOfDepth[levels] < kWalksBeforeJoin)
        {
            ++t_walksOfDepth[levels];
            auto walked = WalkLevels(found, sortKeys.data() + start, levels);
            if (!walked)
                return std::nullopt;
            found = std::move(*walked);
            continue;
        }
        Statement st(PathStatement(levels));
        st.Bind(1, found.id);
        for (size_t i = 0; i < levels; ++i)
            st.Bind(static_cast<int>(i + 2), std::string_view(sortKeys[start + i]));
        if (!st.Step())
            return std::nullopt;
        found.id = st.Int(0);
        found.sd = st.IsNull(1) ? std::string() : st.Blob(1);
    }
    return found;
}

thread_local bool t_knownPathsEnded = false;

// The paths this thread looked up since the database last changed, found or missing, so that
// opening a key again (or failing to, as the look-ups of settings that are not there do) costs
// no statement while nothing has committed since. Every commit, of any process, empties it.
class KnownPaths
{
public:
    ~KnownPaths() { t_knownPathsEnded = true; }

    const std::optional<FoundKey>* Find(const machine::CommittedMark& mark, const std::string& path)
    {
        if (!m_mark || *m_mark != mark)
        {
            m_found.clear();
            m_mark = mark;
            return nullptr;
        }
        auto it = m_found.find(path);
        return it == m_found.end() ? nullptr : &it->second;
    }

    // `found` (nullopt: no such key) was read after Find was asked with the same mark.
    void Add(std::string path, const std::optional<FoundKey>& found)
    {
        if (m_found.size() >= kMaxPaths)
            m_found.clear();
        m_found.emplace(std::move(path), found);
    }

private:
    static constexpr size_t kMaxPaths = 256;
    std::optional<machine::CommittedMark> m_mark;
    std::unordered_map<std::string, std::optional<FoundKey>> m_found;
};

// This thread's paths; none for code that runs after the thread's own objects ended (a
// process's static destructors), which finds every path anew.
KnownPaths* ThisThreadsPaths()
{
    thread_local KnownPaths paths;
    return t_knownPathsEnded ? nullptr : &paths;
}
} // namespace

std::optional<FoundKey> FindPath(KeyId from, const std::vector<std::u16string>& names)
{
    std::vector<std::string> sortKeys;
    sortKeys.reserve(names.size());
    for (const auto& name : names)
        sortKeys.push_back(SortKey(name));
    auto mark = machine::CommittedState();
    KnownPaths* paths = mark ? ThisThreadsPaths() : nullptr;
    if (!paths)
        return ReadPath(from, sortKeys);
    // Names never hold a backslash, so it separates them.
    std::string path = std::to_string(from);
    for (const auto& key : sortKeys)
        path.append("\\").append(key);
    if (const auto* known = paths->Find(*mark, path))
        return *known;
    auto found = ReadPath(from, sortKeys);
    paths->Add(std::move(path), found);
    return found;
}

std::optional<KeyId> FindChild(KeyId parent, std::u16string_view name)
{
    Statement st("SELECT id FROM reg_key WHERE parent = ? AND upper = ?");
    st.Bind(1, parent).Bind(2, std::string_view(SortKey(name)));
    if (!st.Step())
        return std::nullopt;
    return st.Int(0);
}

KeyId AddChild(KeyId parent, std::u16string_view name, std::u16string_view className, const std::string& sd)
{
    Statement st("INSERT INTO reg_key(parent, name, upper, class, written, sd) VALUES(?, ?, ?, ?, ?, ?)");
    st.Bind(1, parent).Bind(2, std::string_view(Stored(name))).Bind(3, std::string_view(SortKey(name)));
    st.Bind(4, std::string_view(Stored(className))).Bind(5, static_cast<long long>(FileTimeNow()));
    if (sd.empty())
        st.BindNull(6);
    else
        st.BindBlob(6, sd.data(), sd.size());
    st.Step();
    Touch(parent);
    Statement id("SELECT last_insert_rowid()");
    id.Step();
    return id.Int(0);
}

bool HasChildren(KeyId key)
{
    Statement st("SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1");
    st.Bind(1, key);
    return st.Step();
}

std::optional<KeyId> ParentOf(KeyId key)
{
    Statement st("SELECT parent FROM reg_key WHERE id = ?");
    st.Bind(1, key);
    if (!st.Step())
        return std::nullopt;
    return st.Int(0);
}

size_t Depth(KeyId key)
{
    Statement st("WITH RECURSIVE up(id, depth) AS (SELECT ?, 0"
                 " UNION ALL SELECT k.parent, up.depth + 1 FROM reg_key k JOIN up ON k.id = up.id"
                 " WHERE k.parent != 0)"
                 " SELECT max(depth) FROM up");
    st.Bind(1, key);
    st.Step();
    return static_cast<size_t>(st.Int(0));
}

void RemoveKey(KeyId key)
{
    auto parent = ParentOf(key);
    Statement values("DELETE FROM reg_value WHERE key = ?");
    values.Bind(1, key).Step();
    Statement row("DELETE FROM reg_key WHERE id = ?");
    row.Bind(1, key).Step();
    if (parent)
        Touch(*parent);
}

namespace
{
// Steps read ahead hold no more entry bytes than this, beyond the first entry.
constexpr size_t kReadAheadBytes = 64 * 1024;

// The rows of an enumeration statement: the key's stamp in column 0 of each, the entry's
// columns after it, null in column 4 on the one row of a key without entries there.
template <class Entry, class Make, class Weigh>
Steps<Entry> ReadSteps(Statement& st, size_t count, Make make, Weigh weigh)
{
    Steps<Entry> steps;
    if (!st.Step())
        return steps;
    steps.stamp = st.Int(0);
    if (st.IsNull(4))
    {
        steps.last = true;
        return steps;
    }
    size_t bytes = 0;
    for (;;)
    {
        steps.entries.push_back(make(st));
        bytes += weigh(steps.entries.back());
        if (steps.entries.size() >= count || bytes > kReadAheadBytes)
            return steps;
        if (!st.Step())
        {
            steps.last = true;
            return steps;
        }
    }
}
} // namespace

Steps<Subkey> SubkeySteps(KeyId key, DWORD index, const std::string* after, size_t count)
{
    // The key's row always comes back, the subkey's columns null when there is none.
    std::optional<Statement> st;
    if (after)
    {
        st.emplace("SELECT k.written, c.name, c.class, c.written, c.upper FROM reg_key k"
                   " LEFT JOIN reg_key c ON c.parent = k.id AND c.upper > ?2 WHERE k.id = ?1"
                   " ORDER BY c.upper LIMIT ?3");
        st->Bind(2, std::string_view(*after));
    }
    else
    {
        st.emplace("SELECT k.written, c.name, c.class, c.written, c.upper FROM reg_key k LEFT JOIN"
                   " (SELECT name, class, written, upper FROM reg_key WHERE parent = ?1"
                   " ORDER BY upper LIMIT ?3 OFFSET ?2) c WHERE k.id = ?1");
        st->Bind(2, static_cast<long long>(index));
    }
    st->Bind(1, key).Bind(3, static_cast<long long>(count));
    return ReadSteps<Subkey>(
        *st, count,
        [](const Statement& row) {
            return Subkey{Read(row, 1), Read(row, 2), ToFileTime(row.Int(3)), row.Text(4)};
        },
        [](const Subkey& subkey) { return subkey.name.size() * 2 + subkey.className.size() * 2; });
}

std::optional<Subkey> ChildAt(KeyId key, DWORD index)
{
    auto steps = SubkeySteps(key, index, nullptr, 1);
    if (steps.entries.empty())
        return std::nullopt;
    return std::move(steps.entries.front());
}

std::optional<std::string> Descriptor(KeyId key)
{
    Statement st("SELECT sd FROM reg_key WHERE id = ?");
    st.Bind(1, key);
    if (!st.Step())
        return std::nullopt;
    return st.IsNull(0) ? std::string() : st.Blob(0);
}

void SetDescriptor(KeyId key, const std::string& sd)
{
    Statement st("UPDATE reg_key SET sd = ? WHERE id = ?");
    if (sd.empty())
        st.BindNull(1);
    else
        st.BindBlob(1, sd.data(), sd.size());
    st.Bind(2, key).Step();
}

std::optional<Value> FindValue(KeyId key, std::u16string_view name, bool& keyFound)
{
    Statement st("SELECT v.name, v.type, v.data, v.id FROM reg_key k"
                 " LEFT JOIN reg_value v ON v.key = k.id AND v.upper = ? WHERE k.id = ?");
    st.Bind(1, std::string_view(SortKey(name))).Bind(2, key);
    keyFound = st.Step();
    if (!keyFound || st.IsNull(3))
        return std::nullopt;
    return Value{Read(st, 0), static_cast<DWORD>(st.Int(1)), st.Blob(2), st.Int(3)};
}

void PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data)
{
    // A value that exists is updated where it is (its name keeps its case): an insert that
    // turns into an update would still take an id from the table's sequence, and write the
    // sequence's page, with every change of the value.
    const std::string upper = SortKey(name);
    {
        Statement st("UPDATE reg_value SET type = ?, data = ? WHERE key = ? AND upper = ?");
        st.Bind(1, static_cast<long long>(type)).BindBlob(2, data.data(), data.size());
        st.Bind(3, key).Bind(4, std::string_view(upper));
        st.Step();
    }
    if (machine::ChangedRows() == 0)
    {
        Statement st("INSERT INTO reg_value(key, name, upper, type, data) VALUES(?, ?, ?, ?, ?)");
        st.Bind(1, key).Bind(2, std::string_view(Stored(name))).Bind(3, std::string_view(upper));
        st.Bind(4, static_cast<long long>(type)).BindBlob(5, data.data(), data.size());
        st.Step();
    }
    Touch(key);
}

bool RemoveValue(KeyId key, std::u16string_view name)
{
    Statement st("DELETE FROM reg_value WHERE key = ? AND upper = ? RETURNING id");
    st.Bind(1, key).Bind(2, std::string_view(SortKey(name)));
    bool removed = st.Step();
    while (st.Step())
    {
    }
    if (removed)
        Touch(key);
    return removed;
}

Steps<Value> ValueSteps(KeyId key, DWORD index, const long long* afterId, size_t count)
{
    std::optional<Statement> st;
    if (afterId)
    {
        st.emplace("SELECT k.written, v.name, v.type, v.data, v.id FROM reg_key k"
                   " LEFT JOIN reg_value v ON v.key = k.id AND v.id > ?2 WHERE k.id = ?1"
                   " ORDER BY v.id LIMIT ?3");
        st->Bind(2, *afterId);
    }
    else
    {
        st.emplace("SELECT k.written, v.name, v.type, v.data, v.id FROM reg_key k LEFT JOIN"
                   " (SELECT name, type, data, id FROM reg_value WHERE key = ?1"
                   " ORDER BY id LIMIT ?3 OFFSET ?2) v WHERE k.id = ?1");
        st->Bind(2, static_cast<long long>(index));
    }
    st->Bind(1, key).Bind(3, static_cast<long long>(count));
    return ReadSteps<Value>(
        *st, count,
        [](const Statement& row) {
            return Value{Read(row, 1), static_cast<DWORD>(row.Int(2)), row.Blob(3), row.Int(4)};
        },
        [](const Value& value) { return value.name.size() * 2 + value.data.size(); });
}

KeyInfo Info(KeyId key)
{
    // Each maximum is read from the end of its index; the counts are kept in reg_count.
    Statement st("SELECT k.class, k.written, coalesce(c.subkeys, 0), coalesce(c.nvalues, 0),"
                 " (SELECT max(length(upper)) FROM reg_key WHERE parent = k.id),"
                 " (SELECT max(length(class)) FROM reg_key WHERE parent = k.id),"
                 " (SELECT max(length(upper)) FROM reg_value WHERE key = k.id),"
                 " (SELECT max(length(data)) FROM reg_value WHERE key = k.id)"
                 " FROM reg_key k LEFT JOIN reg_count c ON c.key = k.id WHERE k.id = ?");
    st.Bind(1, key);
    KeyInfo info;
    if (!st.Step())
        return info;
    auto dword = [&](int column) { return static_cast<DWORD>(st.Int(column)); };
    info.className = Read(st, 0);
    info.written = ToFileTime(st.Int(1));
    info.subkeys = dword(2);
    info.values = dword(3);
    info.maxSubkeyLen = dword(4);
    info.maxClassLen = dword(5);
    info.maxValueNameLen = dword(6);
    info.maxValueLen = dword(7);
    return info;
}

void Touch(KeyId key)
{
    Statement st("UPDATE reg_key SET written = max(?, written + 1) WHERE id = ?");
    st.Bind(1, static_cast<long long>(FileTimeNow())).Bind(2, key).Step();
}

} // namespace winsim::registry
