// The machine's operating-system version changed for one scope, for the tests of what the
// system does on another Windows.
#pragma once

#include "saved_values.h"

#include <functional>
#include <string>

namespace rxtest
{
class ScopedOsVersion
{
public:
    // Writes the named profile of `winsim init --os` ("XP", "win7", ...) as the machine's
    // version; `changed` runs after that and after the version before is back at the end of
    // the scope, for a process-wide reading of the version that must be taken again.
    ScopedOsVersion(const std::string& profile, std::function<void()> changed);
    ~ScopedOsVersion();
    ScopedOsVersion(const ScopedOsVersion&) = delete;
    ScopedOsVersion& operator=(const ScopedOsVersion&) = delete;

    // False when the profile is unknown or could not be written.
    bool Ok() const { return m_ok; }

private:
    SavedValues m_before;
    std::function<void()> m_changed;
    bool m_ok = false;
};
} // namespace rxtest
