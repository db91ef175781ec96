// The machine of the event-log tests: a fresh Windows machine for each test (its "EventLog"
// service running, the filter manager present), and short forms of the registry and service
// settings the tests change.
#pragma once

#include <windows.h>

#include "FltMgrUtil.h"
#include "KvComn_Platform.h"

#include "registry_test_support.h"

#include <winsim/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace eventlogtest
{
inline constexpr const char16_t* kSettingsKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog";
inline constexpr const char16_t* kServicesKey = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

inline const std::u16string kProductLog = std::u16string(kServicesKey) + u"\\Korvalenti Brindlex";
inline const std::u16string kIntegrityLog = std::u16string(kServicesKey) + u"\\Korvalenti Brindlex Integrity Monitoring";

inline void SetEventLogState(DWORD state)
{
    winsim::testing::SetServiceState(u"EventLog", state);
}

// No setting of the product's event log: each takes its default.
inline void ForgetSettings()
{
    rxtest::RemoveTree(HKEY_LOCAL_MACHINE, kSettingsKey);
}

// Each test's machine as a fresh Windows has it, whatever the tests before it left, seen as a
// new process sees it: what `winsim init` writes, without the product's keys and the logs it
// registered (removed while the event log is stopped: the keys of a running service cannot be
// deleted).
inline void InitMachine()
{
    rxtest::RemoveTree(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti");
    SetEventLogState(SERVICE_STOPPED);
    for (const auto& log : {kProductLog, kIntegrityLog})
        rxtest::RemoveTree(HKEY_LOCAL_MACHINE, log);
    winsim::testing::InitMachine();
    // What this process read of the machine before, as a new process would not have it.
    ForgetFilterManagerState();
    KvCommon::Platform::ForgetVersionData();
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

inline void SetEventLogStart(DWORD start)
{
    ASSERT_TRUE(winsim::testing::SetServiceStart(u"EventLog", start));
}
} // namespace eventlogtest
