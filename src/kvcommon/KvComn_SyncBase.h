// The lock interface of the common library and its scoped guard.
#pragma once

namespace KvCommon::Synchronize
{
// Anything that can be locked and unlocked: critical sections, mutexes, events.
class Base
{
public:
    virtual ~Base() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Locks the given lock for the guard's lifetime. The result of the lock is not looked at.
class SingleLock
{
public:
    explicit SingleLock(Base* lock) : m_pLock(lock) { m_pLock->Lock(); }
    virtual ~SingleLock()
    {
        if (m_pLock)
            m_pLock->Unlock();
    }
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

private:
    Base* m_pLock;
};
} // namespace KvCommon::Synchronize
