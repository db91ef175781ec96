#include "services/config_store.h"

#include "core/text.h"
#include "registry/keys.h"
#include "registry/store.h"

#include <winreg.h>
#include <winsvc.h>

#include <cstring>

namespace winsim::services
{
namespace
{
using registry::KeyId;

const std::vector<std::u16string>& ServicesPath()
{
    static const std::vector<std::u16string> path = {u"SYSTEM", u"CurrentControlSet", u"Services"};
    return path;
}

// The key below HKLM that the path names, created with its parent's descriptor when missing.
KeyId EnsureKey(KeyId from, const std::vector<std::u16string>& names)
{
    KeyId key = from;
    for (const auto& name : names)
    {
        if (auto child = registry::FindChild(key, name))
            key = *child;
        else
            key = registry::AddChild(key, name, u"", registry::Descriptor(key).value_or(std::string()));
    }
    return key;
}

KeyId ServicesKey()
{
    return EnsureKey(registry::kLocalMachine, ServicesPath());
}

std::optional<KeyId> FindService(std::u16string_view name)
{
    KeyId key = registry::kLocalMachine;
    for (const auto& part : ServicesPath())
    {
        auto child = registry::FindChild(key, part);
        if (!child)
            return std::nullopt;
        key = *child;
    }
    return registry::FindChild(key, name);
}

std::optional<registry::Value> Get(KeyId key, std::u16string_view name)
{
    bool keyFound = false;
    return registry::FindValue(key, name, keyFound);
}

DWORD GetDword(KeyId key, std::u16string_view name, DWORD fallback)
{
    auto v = Get(key, name);
    if (!v || v->type != REG_DWORD || v->data.size() != 4)
        return fallback;
    DWORD out;
    std::memcpy(&out, v->data.data(), 4);
    return out;
}

// The service's key, when the key of that name holds a service.
std::optional<KeyId> FindInstalled(std::u16string_view name)
{
    auto key = FindService(name);
    if (!key || !ValidType(GetDword(*key, u"Type", 0)))
        return std::nullopt;
    return key;
}

// The strings of a string or multi-string value, each up to its NUL.
std::vector<std::u16string> GetStrings(KeyId key, std::u16string_view name)
{
    std::vector<std::u16string> out;
    auto v = Get(key, name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ && v->type != REG_MULTI_SZ))
        return out;
    std::u16string units(v->data.size() / 2, u'\0');
    std::memcpy(units.data(), v->data.data(), units.size() * 2);
    size_t start = 0;
    while (start < units.size())
    {
        size_t end = units.find(u'\0', start);
        if (end == start)
            break;
        out.push_back(units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos || v->type != REG_MULTI_SZ)
            break;
        start = end + 1;
    }
    return out;
}

std::u16string GetString(KeyId key, std::u16string_view name)
{
    auto strings = GetStrings(key, name);
    return strings.empty() ? std::u16string() : strings.front();
}

std::string Bytes(std::u16string_view units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

void PutDword(KeyId key, std::u16string_view name, DWORD value)
{
    registry::PutValue(key, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4));
}

void PutString(KeyId key, std::u16string_view name, DWORD type, std::u16string_view value)
{
    registry::PutValue(key, name, type, Bytes(std::u16string(value) + u'\0'));
}

void PutOptionalString(KeyId key, std::u16string_view name, std::u16string_view value)
{
    if (value.empty())
        registry::RemoveValue(key, name);
    else
        PutString(key, name, REG_SZ, value);
}

void PutMultiString(KeyId key, std::u16string_view name, const std::vector<std::u16string>& values)
{
    if (values.empty())
    {
        registry::RemoveValue(key, name);
        return;
    }
    std::u16string units;
    for (const auto& v : values)
        units += v + u'\0';
    registry::PutValue(key, name, REG_MULTI_SZ, Bytes(units + u'\0'));
}

// The service's name in the case it was created with.
std::u16string StoredName(std::u16string_view name)
{
    KeyId services = ServicesKey();
    for (DWORD i = 0;; ++i)
    {
        auto child = registry::ChildAt(services, i);
        if (!child)
            return std::u16string(name);
        if (text::EqualNoCase(child->name, name))
            return child->name;
    }
}

void RemoveTree(KeyId key)
{
    while (auto child = registry::ChildAt(key, 0))
    {
        auto id = registry::FindChild(key, child->name);
        if (!id)
            break;
        RemoveTree(*id);
    }
    registry::RemoveKey(key);
}
} // namespace

bool RunsInProcess(DWORD type)
{
    return (type & SERVICE_WIN32) != 0;
}

bool ValidType(DWORD type)
{
    DWORD base = type & ~SERVICE_INTERACTIVE_PROCESS;
    bool known = base == SERVICE_KERNEL_DRIVER || base == SERVICE_FILE_SYSTEM_DRIVER ||
                 base == SERVICE_WIN32_OWN_PROCESS || base == SERVICE_WIN32_SHARE_PROCESS;
    return known && (!(type & SERVICE_INTERACTIVE_PROCESS) || RunsInProcess(base));
}

std::optional<Config> ReadConfig(std::u16string_view name)
{
    auto key = FindInstalled(name);
    if (!key)
        return std::nullopt;
    Config c;
    c.name = StoredName(name);
    c.type = GetDword(*key, u"Type", 0);
    c.start = GetDword(*key, u"Start", SERVICE_DEMAND_START);
    c.errorControl = GetDword(*key, u"ErrorControl", SERVICE_ERROR_NORMAL);
    c.imagePath = GetString(*key, u"ImagePath");
    c.displayName = GetString(*key, u"DisplayName");
    c.objectName = GetString(*key, u"ObjectName");
    c.group = GetString(*key, u"Group");
    c.dependencies = GetStrings(*key, u"DependOnService");
    c.deletePending = GetDword(*key, u"DeleteFlag", 0) != 0;
    return c;
}

void WriteConfig(const Config& c)
{
    KeyId key = EnsureKey(ServicesKey(), {c.name});
    PutDword(key, u"Type", c.type);
    PutDword(key, u"Start", c.start);
    PutDword(key, u"ErrorControl", c.errorControl);
    PutString(key, u"ImagePath", REG_EXPAND_SZ, c.imagePath);
    PutOptionalString(key, u"DisplayName", c.displayName);
    PutOptionalString(key, u"ObjectName", c.objectName);
    PutOptionalString(key, u"Group", c.group);
    PutMultiString(key, u"DependOnService", c.dependencies);
    if (c.deletePending)
        PutDword(key, u"DeleteFlag", 1);
    else
        registry::RemoveValue(key, u"DeleteFlag");
    registry::Touch(key);
}

void RemoveService(std::u16string_view name)
{
    if (auto key = FindService(name))
        RemoveTree(*key);
}

std::vector<std::u16string> ServiceNames()
{
    std::vector<std::u16string> names;
    KeyId services = ServicesKey();
    for (DWORD i = 0;; ++i)
    {
        auto child = registry::ChildAt(services, i);
        if (!child)
            break;
        if (FindInstalled(child->name))
            names.push_back(child->name);
    }
    return names;
}

bool DisplayNameTaken(std::u16string_view displayName, std::u16string_view exceptService)
{
    if (displayName.empty())
        return false;
    for (const auto& name : ServiceNames())
    {
        if (text::EqualNoCase(name, exceptService))
            continue;
        auto key = FindService(name);
        if (text::EqualNoCase(name, displayName) ||
            (key && text::EqualNoCase(GetString(*key, u"DisplayName"), displayName)))
            return true;
    }
    return false;
}

DWORD ServicesPipeTimeout()
{
    auto control = registry::Walk(registry::kLocalMachine, {u"SYSTEM", u"CurrentControlSet", u"Control"});
    DWORD timeout = control ? GetDword(*control, u"ServicesPipeTimeout", 0) : 0;
    return timeout ? timeout : 30000;
}

std::string ReadSecurity(std::u16string_view name)
{
    auto key = FindService(name);
    if (!key)
        return {};
    auto security = registry::FindChild(*key, u"Security");
    if (!security)
        return {};
    auto v = Get(*security, u"Security");
    return v && v->type == REG_BINARY ? v->data : std::string();
}

void WriteSecurity(std::u16string_view name, const std::string& selfRelative)
{
    auto key = FindService(name);
    if (!key)
        return;
    KeyId security = EnsureKey(*key, {u"Security"});
    registry::PutValue(security, u"Security", REG_BINARY, selfRelative);
    registry::Touch(security);
}
} // namespace winsim::services
