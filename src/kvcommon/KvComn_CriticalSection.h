// A Win32 critical section behind the lock interface: in-process, re-entrant for its owner.
#pragma once

#include "KvComn_SyncBase.h"

#include <windows.h>

namespace KvCommon::Synchronize
{
class CriticalSection : public Base
{
public:
    CriticalSection() { ::InitializeCriticalSection(&m_Section); }
    ~CriticalSection() override { ::DeleteCriticalSection(&m_Section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() override { ::EnterCriticalSection(&m_Section); }
    void Unlock() override { ::LeaveCriticalSection(&m_Section); }

private:
    CRITICAL_SECTION m_Section;
};
} // namespace KvCommon::Synchronize
