#include "os_version.h"

#include "registry_test_support.h"
#include "sysinfo/version_profile.h"

#include <exception>

namespace rxtest
{
namespace
{
constexpr const char16_t* kVersionKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
} // namespace

ScopedOsVersion::ScopedOsVersion(const std::string& profile, std::function<void()> changed)
    : m_changed(std::move(changed))
{
    Key key;
    if (Open(HKEY_LOCAL_MACHINE, kVersionKey, key, KEY_QUERY_VALUE) == ERROR_SUCCESS)
        for (const auto& name : ValueNames(key.Get()))
        {
            Value value{name, 0, {}};
            value.bytes = Get(key.Get(), name, &value.type);
            m_before.push_back(value);
        }
    const auto* found = winsim::sysinfo::FindProfile(profile);
    try
    {
        if (found)
            winsim::sysinfo::WriteMachineVersion(*found);
        m_ok = found != nullptr;
    }
    catch (const std::exception&)
    {
    }
    if (m_changed)
        m_changed();
}

ScopedOsVersion::~ScopedOsVersion()
{
    Key key;
    if (Create(HKEY_LOCAL_MACHINE, kVersionKey, key) == ERROR_SUCCESS)
    {
        for (const auto& name : ValueNames(key.Get()))
            RegDeleteValueW(key.Get(), name.c_str());
        for (const auto& value : m_before)
            SetBytes(key.Get(), value.name, value.type, value.bytes);
    }
    if (m_changed)
        m_changed();
}
} // namespace rxtest
