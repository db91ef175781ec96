// Helpers of the framework's tests: a machine fault switched on for one scope.
#pragma once

#include <windows.h>

#include "winsim/unique_handle.h"

#include <string>

class ScopedFault
{
public:
    explicit ScopedFault(const std::u16string& name) : m_name(name) { Set(1); }
    ~ScopedFault() { Set(0); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    void Set(DWORD value)
    {
        winsim::UniqueKey key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key.Get(), m_name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    }
    std::u16string m_name;
};
