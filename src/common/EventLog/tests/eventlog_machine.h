// The machine of the event-log tests: a fresh Windows machine (its "EventLog" service
// running, the filter manager present) with a clock 100 times faster, and short forms of the
// registry and service settings the tests change.
#pragma once

#include <windows.h>

#include "core/machine_init.h"
#include "registry_test_support.h"
#include "services/config_store.h"
#include "services/status_store.h"

#include <cstring>
#include <string>
#include <vector>

namespace eventlogtest
{
inline constexpr const char16_t* kSettingsKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog";
inline constexpr const char16_t* kServicesKey = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

inline void InitMachine()
{
    static const bool done = [] {
        winsim::init::RunAll(winsim::init::Options());
        return true;
    }();
    (void)done;
}

inline void SetDword(const std::u16string& path, const char16_t* name, DWORD value)
{
    rxtest::PutDword(HKEY_LOCAL_MACHINE, path, name, value);
}

inline void SetString(const std::u16string& path, const char16_t* name, const std::u16string& value)
{
    rxtest::PutString(HKEY_LOCAL_MACHINE, path, name, value);
}

// The names of a key's values in the order they were created, each with its type.
inline std::vector<std::pair<std::u16string, DWORD>> ValuesOf(const std::u16string& path)
{
    std::vector<std::pair<std::u16string, DWORD>> out;
    rxtest::Key key;
    if (rxtest::Open(HKEY_LOCAL_MACHINE, path, key, KEY_READ) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i)
    {
        char16_t name[256];
        DWORD length = 256, type = 0;
        if (RegEnumValueW(key.Get(), i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.emplace_back(std::u16string(name, length), type);
    }
    return out;
}

inline void SetEventLogState(DWORD state)
{
    auto status = winsim::services::ReadStatus(u"EventLog");
    status.state = state;
    winsim::services::WriteStatus(u"EventLog", status);
}

inline void SetEventLogStart(DWORD start)
{
    auto config = winsim::services::ReadConfig(u"EventLog");
    config->start = start;
    winsim::services::WriteConfig(*config);
}
} // namespace eventlogtest
