// The front of the event-log library: it owns the event providers, lets an event through when
// the configuration allows it, and hands it to the provider of its type, at once on the
// caller's thread or through its one writer thread.
#pragma once

#include "EventLogConfig.h"
#include "EventProviderFactory.h"
#include "ReadWriteLock.h"
#include "RX_ThreadPool.h"

#include <windows.h>

class IEventLog
{
public:
    virtual ~IEventLog() = default;
    // asynchronous 1: posted to the writer thread; any other value: written on this thread.
    virtual HRESULT WriteEvent(const DWORD& asynchronous, RX::DataTypes::EventData* event) = 0;
};

class CEventLog : public IEventLog, public RX::Thread::Pool
{
public:
    CEventLog(IEventProviderFactory& factory, IEventLogConfig& config);
    // Does what Uninitialize has not: the writer thread is stopped and joined before the log goes,
    // on every road out of its owner, then the providers are freed.
    ~CEventLog() override;

    // Creates and initialises the providers, then starts the writer thread; a failure leaves
    // nothing behind.
    HRESULT Initialize();
    // Stops the writer thread (every posted write runs first), then frees the providers.
    HRESULT Uninitialize();
    HRESULT WriteEvent(const DWORD& asynchronous, RX::DataTypes::EventData* event) override;

private:
    HRESULT InitializeEventProviders();
    HRESULT UninitializeEventProviders();
    // Under the write lock: uninitialises and frees every provider, then empties the map.
    HRESULT CleanupProviders();
    HRESULT StartThread();
    HRESULT StopThread();
    // Under the read lock: the provider of the type, or null.
    IEventProvider* QueryEventProvider(DWORD type);

    IEventProviderFactory& m_rEventProviderFactory;
    IEventLogConfig& m_rConfig;
    EventProviderMap m_Providers;
    CReadWriteLock m_Lock;
};

// One write as a command of the writer pool: a copy of the event and the provider to write it.
class CWriteEventTask : public RX::Interface::IThreadCommand
{
public:
    explicit CWriteEventTask(IEventProvider& provider) : m_rEventProvider(provider) {}
    virtual ~CWriteEventTask();
    CWriteEventTask(const CWriteEventTask&) = delete;
    CWriteEventTask& operator=(const CWriteEventTask&) = delete;

    HRESULT Invoke() override;
    // Never copied.
    IThreadCommand* Clone() override { return nullptr; }
    void Free() override;

    // Takes the task's own copy of the event: 0x00040200; 0x80040205 when a copy is already
    // held or the value is no event, 0x80040206 when it cannot be copied.
    HRESULT Create(RX::Interface::IValueData* event);
    HRESULT Delete();

private:
    IEventProvider& m_rEventProvider;
    RX::DataTypes::EventData* m_pEventData = nullptr;
};

// A decorator of an event log, for logs that wrap another.
class CEventLogDecorator : public IEventLog
{
public:
    ~CEventLogDecorator() override = default;
};
