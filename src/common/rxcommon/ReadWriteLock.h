// Many readers or one writer, with a preference mode that decides whether new readers pass a
// writer that waits. Not re-entrant: a thread that holds the lock must not ask for it again.
#pragma once

#include "Condition.h"
#include "KvComn_Synchronize.h"

#include <windows.h>

class CReadWriteLock
{
public:
    // Preference modes: readers and writers take turns; readers always pass a waiting writer;
    // a waiting writer always goes first. Any other value behaves as readers first.
    static constexpr DWORD kAlternate = 0;
    static constexpr DWORD kPreferReaders = 1;
    static constexpr DWORD kPreferWriters = 2;

    CReadWriteLock() = default;
    virtual ~CReadWriteLock() = default;
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;

    // Each takes an optional caller's lock: acquiring releases it once the lock's own section
    // is held; releasing takes it back first.
    virtual void LockRead(KvCommon::Synchronize::Base* callerLock);
    virtual bool TryLockRead(KvCommon::Synchronize::Base* callerLock);
    virtual void UnlockRead(KvCommon::Synchronize::Base* callerLock);
    virtual void LockWrite(KvCommon::Synchronize::Base* callerLock);
    virtual bool TryLockWrite(KvCommon::Synchronize::Base* callerLock);
    virtual void UnlockWrite(KvCommon::Synchronize::Base* callerLock);

    void SetPreferenceMode(DWORD mode);

private:
    // Under the section: the admission rules.
    bool ReadAllowed() const { return m_dwWriters == 0 && !(m_bPreferWriters && m_dwWaitingWriters != 0); }
    bool WriteAllowed() const { return m_dwReaders == 0 && m_dwWriters == 0; }
    // Under the section: waits on the condition until the rule admits the caller.
    void WaitUntil(bool (CReadWriteLock::*allowed)() const);
    // Under the section: wakes every blocked thread to test its rule again.
    void WakeAll();

    KvCommon::Synchronize::CriticalSection m_cSection;
    DWORD m_dwReaders = 0;
    DWORD m_dwWriters = 0;
    DWORD m_dwWaitingWriters = 0;
    bool m_bPreferWriters = false;
    CCondition m_cCondition;
    DWORD m_dwPreferenceMode = kAlternate;
};

// Holds a read-write lock for reading (CSingleReadLock) or writing (CSingleWriteLock) for the
// guard's lifetime. With tryOnly the lock is only tried; held tells whether it was granted.
template <bool Write> class CSingleReadWriteLock
{
public:
    CSingleReadWriteLock(CReadWriteLock* lock, bool tryOnly, KvCommon::Synchronize::Base* callerLock)
        : m_pLock(lock), m_pCallerLock(callerLock)
    {
        Lock(tryOnly);
    }
    virtual ~CSingleReadWriteLock() { Unlock(); }
    CSingleReadWriteLock(const CSingleReadWriteLock&) = delete;
    CSingleReadWriteLock& operator=(const CSingleReadWriteLock&) = delete;

    void Lock(bool tryOnly)
    {
        if (!m_pLock)
            return;
        if (tryOnly)
        {
            m_bHeld = Write ? m_pLock->TryLockWrite(m_pCallerLock) : m_pLock->TryLockRead(m_pCallerLock);
            return;
        }
        m_bHeld = true;
        Write ? m_pLock->LockWrite(m_pCallerLock) : m_pLock->LockRead(m_pCallerLock);
    }

    void Unlock()
    {
        if (!m_pLock || !m_bHeld)
            return;
        m_bHeld = false;
        Write ? m_pLock->UnlockWrite(m_pCallerLock) : m_pLock->UnlockRead(m_pCallerLock);
    }

    bool IsHeld() const { return m_bHeld; }

private:
    CReadWriteLock* m_pLock;
    KvCommon::Synchronize::Base* m_pCallerLock;
    bool m_bHeld = false;
};

using CSingleReadLock = CSingleReadWriteLock<false>;
using CSingleWriteLock = CSingleReadWriteLock<true>;
