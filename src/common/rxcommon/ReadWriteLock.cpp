#include "ReadWriteLock.h"

#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

namespace
{
}

void CReadWriteLock::WaitUntil(bool (CReadWriteLock::*allowed)() const)
{
    while (!(this->*allowed)())
    {
        const DWORD timeout = INFINITE;
        HRESULT hr = m_cCondition.Wait(&m_cSection, timeout);
        if (FAILED(hr))
            KVTRACE(Level::Failure, u"*** this->m_cCondition.Wait(0x%08x) failed. [0x%08x]", timeout, hr);
    }
}

void CReadWriteLock::WakeAll()
{
    HRESULT hr = m_cCondition.NotifyAll();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** this->m_cCondition.NotifyAll() failed. [0x%08x]", hr);
}

void CReadWriteLock::LockRead(KvCommon::Synchronize::Base* callerLock)
{
    m_cSection.Lock();
    if (callerLock)
        callerLock->Unlock();
    WaitUntil(&CReadWriteLock::ReadAllowed);
    ++m_dwReaders;
    m_cSection.Unlock();
}

void CReadWriteLock::LockWrite(KvCommon::Synchronize::Base* callerLock)
{
    m_cSection.Lock();
    if (callerLock)
        callerLock->Unlock();
    ++m_dwWaitingWriters;
    WaitUntil(&CReadWriteLock::WriteAllowed);
    --m_dwWaitingWriters;
    ++m_dwWriters;
    m_cSection.Unlock();
}

bool CReadWriteLock::TryLockRead(KvCommon::Synchronize::Base* callerLock)
{
    KvCommon::Synchronize::SingleLock section(&m_cSection);
    if (!ReadAllowed())
        return false;
    if (callerLock)
        callerLock->Unlock();
    ++m_dwReaders;
    return true;
}

bool CReadWriteLock::TryLockWrite(KvCommon::Synchronize::Base* callerLock)
{
    KvCommon::Synchronize::SingleLock section(&m_cSection);
    if (!WriteAllowed())
        return false;
    if (callerLock)
        callerLock->Unlock();
    ++m_dwWriters;
    return true;
}

void CReadWriteLock::UnlockRead(KvCommon::Synchronize::Base* callerLock)
{
    if (callerLock)
        callerLock->Lock();
    KvCommon::Synchronize::SingleLock section(&m_cSection);
    --m_dwReaders;
    if (m_dwPreferenceMode == kAlternate)
        m_bPreferWriters = true;
    WakeAll();
}

void CReadWriteLock::UnlockWrite(KvCommon::Synchronize::Base* callerLock)
{
    if (callerLock)
        callerLock->Lock();
    KvCommon::Synchronize::SingleLock section(&m_cSection);
    --m_dwWriters;
    if (m_dwPreferenceMode == kAlternate)
        m_bPreferWriters = false;
    WakeAll();
}

void CReadWriteLock::SetPreferenceMode(DWORD mode)
{
    KvCommon::Synchronize::SingleLock section(&m_cSection);
    m_dwPreferenceMode = mode;
    m_bPreferWriters = mode == kPreferWriters;
}
