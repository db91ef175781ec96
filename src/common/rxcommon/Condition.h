// A condition variable made of one critical section and two events: waiters release an
// external lock while they wait, and a notification is handed over completely before the
// notifier goes on.
#pragma once

#include "KvComn_Synchronize.h"

#include <windows.h>

class CCondition
{
public:
    CCondition();
    virtual ~CCondition();
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;

    // The caller holds the external lock; it is released during the wait and held again on
    // return. 0, or the HRESULT of the first failed event operation. A wait that ends without
    // a notification (time-out or failure) returns that failure.
    HRESULT Wait(KvCommon::Synchronize::Base* externalLock, DWORD timeout);
    // Releases up to count of the waiting threads (never more than are waiting) and returns
    // when each of them has taken its release.
    HRESULT Notify(DWORD count);
    HRESULT NotifyAll();

    HRESULT Create();
    HRESULT Close();

private:
    KvCommon::Synchronize::CriticalSection m_cSection;
    DWORD m_dwWaiters = 0;
    DWORD m_dwReleaseCount = 0;
    KvCommon::Synchronize::Event m_cNotifyEvent;
    KvCommon::Synchronize::Event m_cNotifyFinishedEvent;
};
