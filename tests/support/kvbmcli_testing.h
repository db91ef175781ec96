// For tests that use the engine's client library on their machine: the library installed
// into the product folder with the engine's service "KVBMServer" running, its settings, and
// the calls it journalled.
#pragma once

#include "machine_journal.h"
#include "standin_install.h"

#include <winsim/machine.h>
#include <winsim/unique_handle.h>

#include <string>
#include <vector>

namespace rxtest
{
inline constexpr const char16_t* kServer = u"KVBMServer";
inline constexpr const char* kLibrary = "kvbmcli.dll";
inline constexpr const char16_t* kSettings = u"Software\\WinSim\\Standins\\kvbmcli.dll";
inline constexpr const char16_t* kExceptionList = u"Software\\WinSim\\Standins\\kvbmcli.dll\\ExceptionList";

// Installs the library (its Windows path), with none of its settings (failing exports, reports,
// the exception list) that earlier tests left, and starts the engine's service; empty when the
// service does not run.
inline std::u16string InstallWithServer()
{
    const std::u16string path = InstallStandin(kLibrary);
    ForgetBehaviour(kLibrary);
    if (!InstallService(kServer, "KVBMSRV.exe"))
        return {};
    {
        ScHandle service = OpenNamedService(kServer, SERVICE_START);
        if (service)
            ::StartServiceW(service.Get(), 0, nullptr);
    }
    return WaitForState(kServer, SERVICE_RUNNING) ? path : std::u16string();
}

// The exports that "Fail" lists (none for an empty list).
inline void FailExports(const std::vector<std::u16string>& names)
{
    std::u16string data;
    for (const auto& name : names)
        data += name + u'\0';
    data += u'\0';
    winsim::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettings, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(),
                          nullptr) == ERROR_SUCCESS)
        ::RegSetValueExW(key.Get(), u"Fail", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size() * sizeof(char16_t)));
}

// The library's journal lines after the mark, without the report lines.
inline std::vector<std::string> Calls(long long mark)
{
    std::vector<std::string> calls;
    for (const auto& text : Journalled(kLibrary, mark))
        if (text.rfind("report ", 0) != 0)
            calls.push_back(text);
    return calls;
}

// The export names of those lines, each with " failed" when its status was negative.
inline std::vector<std::string> CalledExports(long long mark)
{
    std::vector<std::string> names;
    for (const auto& call : Calls(mark))
    {
        std::string name = call.substr(0, call.find('('));
        if (call.find(") = 0x8") != std::string::npos || call.find(") = 0xe") != std::string::npos ||
            call.find(") = 0xf") != std::string::npos)
            name += " failed";
        names.push_back(name);
    }
    return names;
}

// The process ids on the machine's exception list.
inline std::vector<DWORD> ExceptionList()
{
    std::vector<DWORD> pids;
    winsim::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kExceptionList, 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return pids;
    for (DWORD index = 0;; ++index)
    {
        char16_t name[32];
        DWORD length = 32, value = 0, size = sizeof value;
        if (::RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            break;
        pids.push_back(value);
    }
    return pids;
}
} // namespace rxtest
