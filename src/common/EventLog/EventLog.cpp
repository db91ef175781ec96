#include "EventLog.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <new>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr size_t kWriterThreads = 1;
constexpr size_t kWriterConcurrency = 1;
constexpr DWORD kAsynchronous = 1;

bool Bypasses(DWORD mask)
{
    return (mask & RX::DataTypes::kEventMaskBypass) != 0;
}
} // namespace

CEventLog::CEventLog(IEventProviderFactory& factory, IEventLogConfig& config)
    : m_rEventProviderFactory(factory), m_rConfig(config)
{
}

CEventLog::~CEventLog()
{
    try
    {
        if (IsInitialized() && !IsStopping())
            StopThread();
        UninitializeEventProviders();
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** CEventLog::~CEventLog() - exception occurs.");
    }
}

HRESULT CEventLog::Initialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::Initialize()...");
    HRESULT hr = InitializeEventProviders();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLog::Initialize() - this->InitializeEventProviders() failed. [0x%08x]", hr);
        return hr;
    }
    hr = StartThread();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLog::Initialize() - this->StartThread() failed. [0x%08x]", hr);
        UninitializeEventProviders();
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::Initialize()...");
    return hr;
}

HRESULT CEventLog::Uninitialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::Uninitialize()...");
    HRESULT result = kSuccess;
    HRESULT hr = StopThread();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLog::Uninitialize() - this->StopThread() failed. [0x%08x]", hr);
        result = hr;
    }
    hr = UninitializeEventProviders();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLog::Uninitialize() - this->UninitializeEventProviders() failed. [0x%08x]",
                hr);
        if (SUCCEEDED(result))
            result = hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::Uninitialize()...");
    return result;
}

HRESULT CEventLog::InitializeEventProviders()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::InitializeEventProviders()...");
    CSingleWriteLock lock(&m_Lock, false, nullptr);
    HRESULT hr = m_rEventProviderFactory.CreateProviders(m_Providers);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** CEventLog::InitializeEventProviders() - this->m_rEventProviderFactory.CreateProviders() failed. "
                u"[0x%08x]",
                hr);
        CleanupProviders();
        return hr;
    }
    for (const auto& [type, provider] : m_Providers)
    {
        if (!provider)
        {
            KVTRACE(Level::Failure, u"*** CEventLog::InitializeEventProviders() - pEventProvider was invalid.");
            hr = kInvalidState;
            break;
        }
        hr = provider->Initialize();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure,
                    u"*** CEventLog::InitializeEventProviders() - pEventProvider->Initialize() failed. [0x%08x][0x%08x]",
                    type, hr);
            break;
        }
    }
    if (FAILED(hr))
        CleanupProviders();
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::InitializeEventProviders()...");
    return hr;
}

HRESULT CEventLog::CleanupProviders()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::CleanupProviders()...");
    HRESULT result = kSuccess;
    for (auto& [type, provider] : m_Providers)
    {
        if (!provider)
            continue;
        HRESULT hr = provider->Uninitialize();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure,
                    u"*** CEventLog::CleanupProviders() - pEventProvider->Uninitialize() failed. [0x%08x][0x%08x]", type,
                    hr);
            if (SUCCEEDED(result))
                result = hr;
        }
        delete provider;
        provider = nullptr;
    }
    m_Providers.clear();
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::CleanupProviders()...");
    return result;
}

HRESULT CEventLog::UninitializeEventProviders()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::UninitializeEventProviders()...");
    CSingleWriteLock lock(&m_Lock, false, nullptr);
    HRESULT hr = CleanupProviders();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CEventLog::UninitializeEventProviders() - this->CleanupProviders() failed. [0x%08x]",
                hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::UninitializeEventProviders()...");
    return hr;
}

HRESULT CEventLog::StartThread()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::StartThread()...");
    HRESULT hr = RX::Thread::Pool::Initialize(kWriterThreads, kWriterConcurrency, m_rConfig.GetEventLogThreadPriority());
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CEventLog::StartThread() - RX::Thread::Pool::Initialize(%ld, %ld) failed. [0x%08x]",
                static_cast<LONG>(kWriterThreads), static_cast<LONG>(kWriterConcurrency), hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::StartThread()...");
    return hr;
}

HRESULT CEventLog::StopThread()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLog::StopThread()...");
    HRESULT hr = RX::Thread::Pool::Uninitialize(INFINITE);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CEventLog::StopThread() - RX::Thread::Pool::Uninitialize() failed. [0x%08x]", hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::StopThread()...");
    return hr;
}

IEventProvider* CEventLog::QueryEventProvider(DWORD type)
{
    KVTRACE(Level::Fine, u"[Enter] CEventLog::QueryEventProvider()...");
    auto found = m_Providers.find(type);
    if (found == m_Providers.end())
    {
        KVTRACE(Level::Failure, u"*** CEventLog::QueryEventProvider() - Provider was not found. [0x%08x]", type);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::QueryEventProvider()...");
        return nullptr;
    }
    KVTRACE(Level::Fine, u"[Leave] CEventLog::QueryEventProvider()...");
    return found->second;
}

HRESULT CEventLog::WriteEvent(const DWORD& asynchronous, RX::DataTypes::EventData* event)
{
    KVTRACE(Level::Fine, u"[Enter] CEventLog::WriteEvent()...");
    if (!event)
    {
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::WriteEvent() - pEventData was invalid.");
        return kEmptyArgument;
    }
    // The read lock is held until the write is done or posted, so that the provider cannot be
    // freed under it; posted writes are drained by StopThread before the providers go.
    CSingleReadLock lock(&m_Lock, false, nullptr);
    IEventProvider* provider = QueryEventProvider(event->GetEventProviderType());
    if (!provider)
    {
        KVTRACE(Level::Failure, u"*** CEventLog::WriteEvent() - this->QueryEventProvider() returned NULL.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::WriteEvent()...");
        return kUnsupported;
    }
    if (!provider->IsRegistered())
    {
        // "registerd" is the line's text as it stands.
        KVTRACE(Level::Fact, u"CEventLog::WriteEvent() - EventProvider was not registerd.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::WriteEvent()...");
        return kNothingDone;
    }
    const DWORD levelMask = event->GetEventLevelMask();
    const DWORD eventMask = event->GetEventMask();
    const DWORD subMask = event->GetEventSubMask();
    KVTRACE(Level::Detail, u"CEventLog::WriteEvent() - EventLevelMask: [0x%08x], EventMask: [0x%08x], EventSubMask: [0x%08x]",
            levelMask, eventMask, subMask);
    if (!Bypasses(levelMask) && !Bypasses(eventMask) && !Bypasses(subMask))
    {
        if (!m_rConfig.IsEnabled())
        {
            KVTRACE(Level::EnterLeave, u"[Leave] CEventLog::WriteEvent() - EventLog was disabled.");
            return kNothingDone;
        }
        const DWORD levelState = m_rConfig.GetLevelState();
        if (!(levelState & levelMask))
        {
            KVTRACE(Level::EnterLeave,
                    u"[Leave] CEventLog::WriteEvent() - Target EventLog was disabled. LevelState: [0x%08x], "
                    u"ulEventLevelMask: [0x%08x]",
                    levelState, levelMask);
            return kNothingDone;
        }
        const DWORD enableState = m_rConfig.GetEnableState();
        if (!(enableState & eventMask))
        {
            KVTRACE(Level::EnterLeave,
                    u"[Leave] CEventLog::WriteEvent() - Target EventLog was disabled. EnableState: [0x%08x], "
                    u"ulEventMask: [0x%08x]",
                    enableState, eventMask);
            return kNothingDone;
        }
        const DWORD subState = m_rConfig.GetSubEnableState(eventMask);
        if (!(subState & subMask))
        {
            KVTRACE(Level::EnterLeave,
                    u"[Leave] CEventLog::WriteEvent() - Target EventLog was disabled. SubEnableState: [0x%08x], "
                    u"ulEventSubMask: [0x%08x]",
                    subState, subMask);
            return kNothingDone;
        }
    }
    auto* task = new (std::nothrow) CWriteEventTask(*provider);
    if (!task)
    {
        KVTRACE(Level::Failure, u"*** CEventLog::WriteEvent() - pEventTask was invalid.");
        return kNoMemory;
    }
    HRESULT hr = task->Create(event);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLog::WriteEvent() - pEventTask->Create() failed. [0x%08x]", hr);
        delete task;
        return hr;
    }
    if (asynchronous == kAsynchronous)
    {
        KVTRACE(Level::Detail, u"CEventLog::WriteEvent() - this->PostQueueCommand(pEventTask: [0x%08x])",
                static_cast<DWORD>(reinterpret_cast<uintptr_t>(task)));
        hr = PostQueueCommand(task, false);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CEventLog::WriteEvent() - this->PostQueueCommand() failed. [0x%08x]", hr);
            delete task;
        }
    }
    else
    {
        hr = SendQueueCommand(task);
        delete task;
        if (FAILED(hr))
            KVTRACE(Level::Failure, u"*** CEventLog::WriteEvent() - this->SendQueueCommand() failed. [0x%08x]", hr);
    }
    KVTRACE(Level::Fine, u"[Leave] CEventLog::WriteEvent()...");
    return hr;
}

CWriteEventTask::~CWriteEventTask()
{
    Delete();
}

HRESULT CWriteEventTask::Create(RX::Interface::IValueData* event)
{
    KVTRACE(Level::Fine, u"[Enter] CWriteEventTask::Create()...");
    if (m_pEventData)
    {
        // "was already existed" is the line's text as it stands.
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Create() - this->m_pEventData was already existed.");
        KVTRACE(Level::EnterLeave, u"[Leave] CWriteEventTask::Create()...");
        return kInvalidState;
    }
    RX::Interface::IValueData* copy = event ? event->Clone() : nullptr;
    if (!copy)
    {
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Create() - pValueData was invalid.");
        KVTRACE(Level::EnterLeave, u"[Leave] CWriteEventTask::Create()...");
        return kNoMemory;
    }
    m_pEventData = dynamic_cast<RX::DataTypes::EventData*>(copy);
    if (!m_pEventData)
    {
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Create() - this->m_pEventData was invalid.");
        copy->Release();
        return kInvalidState;
    }
    KVTRACE(Level::Fine, u"[Leave] CWriteEventTask::Create()...");
    return kSuccess;
}

HRESULT CWriteEventTask::Delete()
{
    KVTRACE(Level::Fine, u"[Enter] CWriteEventTask::Delete()...");
    if (m_pEventData)
    {
        m_pEventData->Release();
        m_pEventData = nullptr;
    }
    KVTRACE(Level::Fine, u"[Leave] CWriteEventTask::Delete()...");
    return kSuccess;
}

HRESULT CWriteEventTask::Invoke()
{
    KVTRACE(Level::Fine, u"[Enter] CWriteEventTask::Invoke()...");
    if (!m_pEventData)
    {
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Invoke() - this->m_pEventData was invalid.");
        KVTRACE(Level::EnterLeave, u"[Leave] CWriteEventTask::Invoke()...");
        return kInvalidState;
    }
    HRESULT hr = m_rEventProvider.WriteEvent(m_pEventData);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Invoke() - this->m_rEventProvider.WriteEvent() failed. [0x%08x]",
                hr);
    KVTRACE(Level::Fine, u"[Leave] CWriteEventTask::Invoke()...");
    return hr;
}

void CWriteEventTask::Free()
{
    KVTRACE(Level::Fine, u"[Enter] CWriteEventTask::Free()...");
    HRESULT hr = Delete();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CWriteEventTask::Free() - this->Delete() failed. [0x%08x]", hr);
    KVTRACE(Level::Fine, u"[Leave] CWriteEventTask::Free()...delete this: [0x%08x])",
            static_cast<DWORD>(reinterpret_cast<uintptr_t>(this)));
    delete this;
}
