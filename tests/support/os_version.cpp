#include "os_version.h"

#include <winsim/testing.h>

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
    try
    {
        m_ok = winsim::testing::SetOsProfile(profile);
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
