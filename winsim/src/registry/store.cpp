#include "registry/store.h"

#include "core/file_time.h"
#include "core/machine.h"
#include "core/text.h"

#include <algorithm>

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

DWORD Length(const std::u16string& s)
{
    return static_cast<DWORD>(s.size());
}
} // namespace

bool Exists(KeyId key)
{
    Statement st("SELECT 1 FROM reg_key WHERE id = ?");
    st.Bind(1, key);
    return st.Step();
}

std::optional<KeyId> FindChild(KeyId parent, std::u16string_view name)
{
    Statement st("SELECT id FROM reg_key WHERE parent = ? AND upper = ?");
    st.Bind(1, parent).Bind(2, std::u16string_view(text::Upper(name)));
    if (!st.Step())
        return std::nullopt;
    return st.Int(0);
}

KeyId AddChild(KeyId parent, std::u16string_view name, std::u16string_view className, const std::string& sd)
{
    Statement st("INSERT INTO reg_key(parent, name, upper, class, written, sd) VALUES(?, ?, ?, ?, ?, ?)");
    st.Bind(1, parent).Bind(2, name).Bind(3, std::u16string_view(text::Upper(name))).Bind(4, className);
    st.Bind(5, static_cast<long long>(FileTimeNow()));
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

std::optional<Subkey> ChildAt(KeyId key, DWORD index)
{
    Statement st("SELECT name, class, written FROM reg_key WHERE parent = ? ORDER BY upper LIMIT 1 OFFSET ?");
    st.Bind(1, key).Bind(2, static_cast<long long>(index));
    if (!st.Step())
        return std::nullopt;
    return Subkey{st.Text16(0), st.Text16(1), ToFileTime(st.Int(2))};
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
    Statement st("SELECT v.name, v.type, v.data, v.id IS NOT NULL FROM reg_key k"
                 " LEFT JOIN reg_value v ON v.key = k.id AND v.upper = ? WHERE k.id = ?");
    st.Bind(1, std::u16string_view(text::Upper(name))).Bind(2, key);
    keyFound = st.Step();
    if (!keyFound || st.Int(3) == 0)
        return std::nullopt;
    return Value{st.Text16(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
}

void PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data)
{
    Statement st("INSERT INTO reg_value(key, name, upper, type, data) VALUES(?, ?, ?, ?, ?)"
                 " ON CONFLICT(key, upper) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.Bind(1, key).Bind(2, name).Bind(3, std::u16string_view(text::Upper(name)));
    st.Bind(4, static_cast<long long>(type)).BindBlob(5, data.data(), data.size());
    st.Step();
    Touch(key);
}

bool RemoveValue(KeyId key, std::u16string_view name)
{
    Statement st("DELETE FROM reg_value WHERE key = ? AND upper = ? RETURNING id");
    st.Bind(1, key).Bind(2, std::u16string_view(text::Upper(name)));
    bool removed = st.Step();
    while (st.Step())
    {
    }
    if (removed)
        Touch(key);
    return removed;
}

std::optional<Value> ValueAt(KeyId key, DWORD index)
{
    Statement st("SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    st.Bind(1, key).Bind(2, static_cast<long long>(index));
    if (!st.Step())
        return std::nullopt;
    return Value{st.Text16(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
}

KeyInfo Info(KeyId key)
{
    KeyInfo info;
    Statement self("SELECT class, written FROM reg_key WHERE id = ?");
    self.Bind(1, key);
    if (self.Step())
    {
        info.className = self.Text16(0);
        info.written = ToFileTime(self.Int(1));
    }
    Statement children("SELECT name, class FROM reg_key WHERE parent = ?");
    children.Bind(1, key);
    while (children.Step())
    {
        ++info.subkeys;
        info.maxSubkeyLen = std::max(info.maxSubkeyLen, Length(children.Text16(0)));
        info.maxClassLen = std::max(info.maxClassLen, Length(children.Text16(1)));
    }
    Statement values("SELECT name, length(data) FROM reg_value WHERE key = ?");
    values.Bind(1, key);
    while (values.Step())
    {
        ++info.values;
        info.maxValueNameLen = std::max(info.maxValueNameLen, Length(values.Text16(0)));
        info.maxValueLen = std::max(info.maxValueLen, static_cast<DWORD>(values.Int(1)));
    }
    return info;
}

void Touch(KeyId key)
{
    Statement st("UPDATE reg_key SET written = ? WHERE id = ?");
    st.Bind(1, static_cast<long long>(FileTimeNow())).Bind(2, key).Step();
}
} // namespace winsim::registry
