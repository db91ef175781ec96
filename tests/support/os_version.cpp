#include "os_version.h"

#include "sysinfo/version_profile.h"

#include <exception>

namespace rxtest
{
namespace
{
constexpr const char16_t* kVersionKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
} // namespace

ScopedOsVersion::ScopedOsVersion(const std::string& profile, std::function<void()> changed)
    : m_before(HKEY_LOCAL_MACHINE, kVersionKey), m_changed(std::move(changed))
{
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
    m_before.Restore();
    if (m_changed)
        m_changed();
}
} // namespace rxtest
