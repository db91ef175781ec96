#include "eventlog/logs.h"

#include "core/text.h"
#include "registry/keys.h"
#include "registry/store.h"
#include "sysinfo/version_profile.h"

#include <winreg.h>

#include <cstring>
#include <vector>

namespace winsim::eventlog
{
namespace
{
using registry::KeyId;

// HKLM\SYSTEM\CurrentControlSet\Services\EventLog, when it exists.
std::optional<KeyId> EventLogKey()
{
    KeyId key = registry::kLocalMachine;
    for (std::u16string_view name : {u"SYSTEM", u"CurrentControlSet", u"Services", u"EventLog"})
    {
        auto child = registry::FindChild(key, name);
        if (!child)
            return std::nullopt;
        key = *child;
    }
    return key;
}

std::optional<KeyId> LogKey(std::u16string_view log)
{
    auto root = EventLogKey();
    return root ? registry::FindChild(*root, log) : std::nullopt;
}

// The strings of a REG_MULTI_SZ value up to its empty string; none when it is missing or of
// another type.
std::vector<std::u16string> MultiString(KeyId key, std::u16string_view name)
{
    std::vector<std::u16string> out;
    bool keyFound = false;
    auto value = registry::FindValue(key, name, keyFound);
    if (!value || value->type != REG_MULTI_SZ)
        return out;
    std::u16string units(value->data.size() / 2, u'\0');
    std::memcpy(units.data(), value->data.data(), units.size() * 2);
    size_t start = 0;
    while (start < units.size() && units[start] != u'\0')
    {
        size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos)
            end = units.size();
        out.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void PutMultiString(KeyId key, std::u16string_view name, const std::vector<std::u16string>& strings)
{
    std::u16string units;
    for (const auto& s : strings)
        units += s + u'\0';
    units += u'\0';
    registry::PutValue(key, name, REG_MULTI_SZ,
                       std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2));
}

bool BeforeVista()
{
    sysinfo::VersionProfile version;
    DWORD error = 0;
    return sysinfo::ReadMachineVersion(false, version, error) && version.major < 6;
}

// Before Vista the event-log service lists every source of a log in the log's "Sources",
// adding a source once its key is created.
void ListNewSource(KeyId parent, KeyId key, std::u16string_view name)
{
    auto root = EventLogKey();
    if (!root || registry::ParentOf(parent) != *root || !BeforeVista())
        return;
    auto sources = MultiString(parent, u"Sources");
    for (const auto& s : sources)
        if (text::EqualNoCase(s, name))
            return;
    sources.emplace_back(name);
    PutMultiString(parent, u"Sources", sources);
}

const bool kWatchingSources = registry::AddKeyCreatedHook(&ListNewSource);

// The name of the first log, in their sorted order, that `matches` (given the logs' key and the
// log's name), else "Application".
template <class Matches> std::u16string FirstLog(Matches matches)
{
    if (auto root = EventLogKey())
        for (DWORD i = 0;; ++i)
        {
            auto log = registry::ChildAt(*root, i);
            if (!log)
                break;
            if (matches(*root, log->name))
                return log->name;
        }
    return u"Application";
}
} // namespace

std::u16string LogOfName(std::u16string_view name)
{
    return FirstLog([&](KeyId, const std::u16string& log) { return text::EqualNoCase(log, name); });
}

std::u16string LogOfSource(std::u16string_view source)
{
    return FirstLog([&](KeyId root, const std::u16string& log) {
        auto logKey = registry::FindChild(root, log);
        return logKey && registry::FindChild(*logKey, source);
    });
}

std::optional<DWORD> MaxSize(std::u16string_view log)
{
    auto key = LogKey(log);
    if (!key)
        return std::nullopt;
    bool keyFound = false;
    auto value = registry::FindValue(*key, u"MaxSize", keyFound);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD size = 0;
    std::memcpy(&size, value->data.data(), sizeof size);
    return size;
}
} // namespace winsim::eventlog
