// A Win32 event behind the lock interface, whose lock slots do nothing: a SingleLock over an
// event guards nothing.
#pragma once

#include "KvComn_SyncBase.h"

#include <windows.h>

#include <string>

namespace KvCommon::Synchronize
{
class Event : public Base
{
public:
    // The default time-out (milliseconds) of WaitForSignal without one.
    explicit Event(const DWORD& defaultTimeout) : m_dwTimeout(defaultTimeout) {}
    ~Event() override { Close(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Creates or opens the event of that name in the scope (0 default form, 1 local, 2
    // global); an empty (or null) name creates an unnamed event. Single: an event that exists
    // already fails with 183 and no handle.
    bool Create(const std::u16string& name, bool single, bool manualReset, bool initialState, DWORD scope,
                DWORD* error = nullptr);
    bool Create(const WCHAR* name, bool single, bool manualReset, bool initialState, DWORD scope,
                DWORD* error = nullptr);
    // Manual reset, not signalled: machine-wide and shared, or per session and single.
    bool CreateMultipleGlobal(const std::u16string& name, DWORD* error = nullptr);
    bool CreateSingleLocal(const std::u16string& name, DWORD* error = nullptr);

    bool SetEvent(DWORD* error = nullptr);
    bool ResetEvent(DWORD* error = nullptr);
    bool PulseEvent(DWORD* error = nullptr);
    // Waits until signalled (timeout null: the default); 258 on time-out.
    bool WaitForSignal(const DWORD* timeout, DWORD* error = nullptr);
    bool Close(DWORD* error = nullptr);

    void Lock() override {}
    void Unlock() override {}

private:
    // SetEvent, ResetEvent or PulseEvent on the handle (6 when there is none).
    bool Signal(BOOL (*operation)(HANDLE), DWORD* error);

    HANDLE m_hEvent = nullptr;
    DWORD m_dwTimeout;
};
} // namespace KvCommon::Synchronize
