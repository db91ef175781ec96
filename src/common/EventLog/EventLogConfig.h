// The settings that decide whether an event reaches the event log and how the event log's
// writer thread runs, read once from HKLM "Software\Korvalenti\Brindlex\2\RXSrv\EventLog".
#pragma once

#include "KvComn_CriticalSection.h"

#include <windows.h>

#include <map>
#include <string>

class IEventLogConfig
{
public:
    virtual ~IEventLogConfig() = default;
    virtual bool IsEnabled() = 0;
    // The event levels written (0x1 success, 0x2 error, 0x4 warning, 0x8 information).
    virtual DWORD GetLevelState() = 0;
    // The event classes written, one bit per class.
    virtual DWORD GetEnableState() = 0;
    // The sub-classes written of one class (a single-bit mask); 0 for any other mask.
    virtual DWORD GetSubEnableState(DWORD eventMask) = 0;
    virtual HMODULE GetResourceInstance() = 0;
    virtual bool IsAccountNameLookupEnabled() = 0;
    virtual int GetEventLogThreadPriority() = 0;
};

class CEventLogConfig : public IEventLogConfig
{
public:
    explicit CEventLogConfig(HMODULE resourceInstance);
    ~CEventLogConfig() override = default;
    CEventLogConfig(const CEventLogConfig&) = delete;
    CEventLogConfig& operator=(const CEventLogConfig&) = delete;

    // Reads every setting, a missing one taking its default: 0x00040200, or 0x80040205 with
    // everything reset when a class's subkey name cannot be made. Not locked: load before the
    // configuration is handed out.
    HRESULT Load();
    void Reset();

    bool IsEnabled() override;
    DWORD GetLevelState() override;
    DWORD GetEnableState() override;
    DWORD GetSubEnableState(DWORD eventMask) override;
    HMODULE GetResourceInstance() override;
    bool IsAccountNameLookupEnabled() override;
    int GetEventLogThreadPriority() override;

private:
    // A field read under the lock, with the getter's trace lines.
    template <class T> T Read(const char16_t* getter, const T& field);

    KvCommon::Synchronize::CriticalSection m_Lock;
    bool m_bEnable;
    DWORD m_dwLevelState;
    DWORD m_dwEnableState;
    bool m_bAccountNameLookup;
    HMODULE m_hResourceInstance;
    bool m_bServiceSessionDebugLogEnable;
    DWORD m_dwServiceSessionDebugLogLevel;
    std::map<DWORD, DWORD> m_SubEnableStates;
    int m_nEventLogThreadPriority;
};

// The Windows thread priority of a registry value: true for the seven priorities Windows
// names, which are kept as they are; false, `priority` untouched, for any other value.
bool ConvertToThreadPriority(int value, int& priority);
// The subkey name of an event class, "0x%08x"; false when it cannot be formatted.
bool ConvertToEventLogMaskString(DWORD mask, std::u16string& text);
