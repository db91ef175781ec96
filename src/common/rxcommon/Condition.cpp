#include "Condition.h"

#include "KvComn_CreationNames.h"
#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

using KvCommon::Synchronize::SingleLock;

namespace
{
const DWORD kInfinite = INFINITE;

// Keeps the first failure of a sequence of event operations.
void KeepFirst(HRESULT& result, DWORD error)
{
    if (SUCCEEDED(result))
        result = HRESULT_FROM_WIN32(error);
}
} // namespace

CCondition::CCondition() : m_cNotifyEvent(kInfinite), m_cNotifyFinishedEvent(kInfinite)
{
    HRESULT hr = Create();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CCondition::CCondition() - Create() failed. [0x%08x]", hr);
}

CCondition::~CCondition()
{
    Close();
}

HRESULT CCondition::Wait(KvCommon::Synchronize::Base* externalLock, DWORD timeout)
{
    HRESULT result = S_OK;
    m_cSection.Lock();
    ++m_dwWaiters;
    if (externalLock)
        externalLock->Unlock();
    m_cSection.Unlock();

    for (;;)
    {
        DWORD error = 0;
        const bool signalled = m_cNotifyEvent.WaitForSignal(&timeout, &error);
        if (!signalled)
        {
            KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.WaitForSignal(0x%08x) failed. [0x%08x]",
                    timeout, error);
            KeepFirst(result, error);
        }
        SingleLock section(&m_cSection);
        if (m_dwReleaseCount == 0)
        {
            if (signalled)
                continue;  // the notification was for threads that came before this one
            --m_dwWaiters; // no notification came: leave with the failure
            break;
        }
        --m_dwWaiters;
        if (--m_dwReleaseCount == 0)
        {
            if (!m_cNotifyEvent.ResetEvent(&error))
            {
                KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.ResetEvent() failed. [0x%08x]", error);
                KeepFirst(result, error);
            }
            if (!m_cNotifyFinishedEvent.SetEvent(&error))
            {
                KVTRACE(Level::Failure, u"*** this->m_cNotifyFinishedEvent.SetEvent() failed. [0x%08x]",
                        error);
                KeepFirst(result, error);
            }
        }
        break;
    }
    if (externalLock)
        externalLock->Lock();
    return result;
}

HRESULT CCondition::Notify(DWORD count)
{
    {
        SingleLock section(&m_cSection);
        if (m_dwWaiters == 0 || count == 0)
            return S_OK;
        m_dwReleaseCount = count < m_dwWaiters ? count : m_dwWaiters;
        DWORD error = 0;
        if (!m_cNotifyEvent.SetEvent(&error))
        {
            KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.SetEvent() failed. [0x%08x]", error);
            m_dwReleaseCount = 0;
            return HRESULT_FROM_WIN32(error);
        }
    }
    DWORD error = 0;
    if (!m_cNotifyFinishedEvent.WaitForSignal(&kInfinite, &error))
    {
        KVTRACE(Level::Failure, u"*** this->m_cNotifyFinishedEvent.WaitForSignal(0x%08x) failed. [0x%08x]",
                kInfinite, error);
        return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

HRESULT CCondition::NotifyAll()
{
    DWORD waiters = 0;
    {
        SingleLock section(&m_cSection);
        waiters = m_dwWaiters;
    }
    return Notify(waiters);
}

HRESULT CCondition::Create()
{
    DWORD error = 0;
    if (!m_cNotifyEvent.CreateSingleLocal(u"", &error))
    {
        KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.CreateSingleLocal() failed. [0x%08x]", error);
        return HRESULT_FROM_WIN32(error);
    }
    if (!m_cNotifyFinishedEvent.Create(nullptr, true, false, false, KvCommon::kNameScopeLocal, &error))
    {
        KVTRACE(Level::Failure, u"*** this->m_cNotifyFinishedEvent.Create() failed. [0x%08x]", error);
        if (!m_cNotifyEvent.Close())
            KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.Close() failed.");
        return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

HRESULT CCondition::Close()
{
    HRESULT result = S_OK;
    DWORD error = 0;
    if (!m_cNotifyEvent.Close(&error))
    {
        KVTRACE(Level::Failure, u"*** this->m_cNotifyEvent.Close() failed. [0x%08x]", error);
        KeepFirst(result, error);
    }
    if (!m_cNotifyFinishedEvent.Close(&error))
    {
        KVTRACE(Level::Failure, u"*** this->m_cNotifyFinishedEvent.Close() failed. [0x%08x]", error);
        KeepFirst(result, error);
    }
    return result;
}
