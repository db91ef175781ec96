#include "EventLog.h"

#include "KvComn_Reg.h"
#include "ValueData.h"
#include "RX_ResultCodes.h"
#include "eventlog_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>

namespace
{
using namespace eventlogtest;
using namespace RX::Result;

// A provider that counts its writes; a write may wait until the test lets it go on.
class RecordingProvider : public IEventProvider
{
public:
    explicit RecordingProvider(std::atomic<int>& writes) : m_writes(writes) {}
    HRESULT Initialize() override { return kSuccess; }
    HRESULT Uninitialize() override
    {
        if (uninitialized)
            *uninitialized = true;
        return kSuccess;
    }
    HRESULT WriteEvent(RX::DataTypes::EventData*) override
    {
        if (gate)
            WaitForSingleObject(gate, INFINITE);
        ++m_writes;
        return kSuccess;
    }
    bool IsRegistered() override { return registered; }

    HANDLE gate = nullptr;
    bool registered = true;
    bool* uninitialized = nullptr;

private:
    std::atomic<int>& m_writes;
};

class RecordingFactory : public IEventProviderFactory
{
public:
    explicit RecordingFactory(std::function<void(RecordingProvider&)> arrange = {}) : m_arrange(std::move(arrange)) {}
    HRESULT CreateProviders(EventProviderMap& providers) override
    {
        auto* provider = new RecordingProvider(writes);
        if (m_arrange)
            m_arrange(*provider);
        providers[RX::DataTypes::kEventProviderEventLog] = provider;
        return kSuccess;
    }
    std::atomic<int> writes{0};

private:
    std::function<void(RecordingProvider&)> m_arrange;
};

// The module controller's event, with the bypass bit in one of its masks when asked.
class Warning : public RX::DataTypes::EventData
{
public:
    explicit Warning(DWORD bypass = 0, DWORD provider = 1) : EventData(0x4 | bypass, 0x1, 0x7FFFFFFF, provider) {}
};

TEST(EventLogGates, EachRefusalAndTheBypassBit)
{
    InitMachine();
    struct Row
    {
        const char* name;
        const char16_t* key;
        const char16_t* value;
        DWORD setting;
    } rows[] = {
        {"disabled", kSettingsKey, u"Enable", 0},
        {"level off", kSettingsKey, u"LevelState", 0x3},
        {"class off", kSettingsKey, u"EnableState", 0x2},
        {"sub-classes off", u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog\\0x00000001", u"EnableState", 0x80000000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every other setting at its default.
        KvCommon::Storage::Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, kSettingsKey);
        SetDword(row.key, row.value, row.setting);
        CEventLogConfig config(nullptr);
        ASSERT_EQ(config.Load(), kSuccess);
        RecordingFactory factory;
        CEventLog log(factory, config);
        ASSERT_EQ(log.Initialize(), kSuccess);
        Warning plain;
        EXPECT_EQ(log.WriteEvent(0, &plain), kNothingDone);
        EXPECT_EQ(factory.writes, 0);
        Warning bypassing(RX::DataTypes::kEventMaskBypass);
        EXPECT_EQ(log.WriteEvent(0, &bypassing), kSuccess);
        EXPECT_EQ(factory.writes, 1);
        EXPECT_EQ(log.Uninitialize(), kSuccess);
    }
}

TEST(EventLogWrites, ProviderTypeRegistrationAndAsynchronousPosts)
{
    InitMachine();
    CEventLogConfig config(nullptr);
    ASSERT_EQ(config.Load(), kSuccess);
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    RecordingFactory factory([gate](RecordingProvider& p) { p.gate = gate; });
    CEventLog log(factory, config);
    ASSERT_EQ(log.Initialize(), kSuccess);

    Warning otherProvider(0, 2);
    EXPECT_EQ(log.WriteEvent(0, &otherProvider), kUnsupported);

    // The post returns before the provider has written; Uninitialize waits for the write.
    Warning warning;
    EXPECT_EQ(log.WriteEvent(1, &warning), kSuccess);
    EXPECT_EQ(factory.writes, 0);
    SetEvent(gate);
    EXPECT_EQ(log.Uninitialize(), kSuccess);
    EXPECT_EQ(factory.writes, 1);
    CloseHandle(gate);

    RecordingFactory unregistered([](RecordingProvider& p) { p.registered = false; });
    CEventLog second(unregistered, config);
    ASSERT_EQ(second.Initialize(), kSuccess);
    EXPECT_EQ(second.WriteEvent(0, &warning), kNothingDone);
    EXPECT_EQ(second.Uninitialize(), kSuccess);
}

TEST(EventLogWrites, AFailedThreadStartLeavesNoProviders)
{
    InitMachine();
    // A configuration whose thread priority the pool refuses.
    class BadPriority : public CEventLogConfig
    {
    public:
        BadPriority() : CEventLogConfig(nullptr) {}
        int GetEventLogThreadPriority() override { return 99; }
    } config;
    RecordingFactory factory;
    CEventLog log(factory, config);
    HRESULT hr = log.Initialize();
    if (SUCCEEDED(hr))
    {
        log.Uninitialize();
        GTEST_SKIP() << "the pool accepts every priority";
    }
    Warning warning;
    EXPECT_EQ(log.WriteEvent(0, &warning), kUnsupported); // no provider left
}

TEST(EventLogWrites, AnExceptionThroughTheOwnerStopsTheWriterBeforeTheLogGoes)
{
    InitMachine();
    // A configuration that runs out of memory when asked whether the log is on.
    class Exhausted : public CEventLogConfig
    {
    public:
        Exhausted() : CEventLogConfig(nullptr) {}
        bool IsEnabled() override { throw std::bad_alloc(); }
    } config;
    bool uninitialized = false;
    RecordingFactory factory([&uninitialized](RecordingProvider& p) { p.uninitialized = &uninitialized; });
    Warning bypassed(RX::DataTypes::kEventMaskBypass); // passes without asking the configuration
    Warning warning;
    try
    {
        CEventLog log(factory, config);
        ASSERT_EQ(log.Initialize(), kSuccess);
        EXPECT_EQ(log.WriteEvent(1, &bypassed), kSuccess);
        log.WriteEvent(0, &warning);
        ADD_FAILURE() << "the configuration's failure did not pass";
    }
    catch (const std::bad_alloc&)
    {
    }
    // The log's end ran the posted write on its writer thread, then freed the provider.
    EXPECT_EQ(factory.writes, 1);
    EXPECT_TRUE(uninitialized);
}

TEST(WriteEventTask, TakesOneCopyOfAnEventOnly)
{
    std::atomic<int> writes{0};
    RecordingProvider provider(writes);
    CWriteEventTask task(provider);
    EXPECT_EQ(task.Invoke(), kInvalidState);
    RX::DataTypes::ValueData notAnEvent(1, 1, 0);
    EXPECT_EQ(task.Create(&notAnEvent), kInvalidState);
    Warning warning;
    EXPECT_EQ(task.Create(&warning), kSuccess);
    EXPECT_EQ(task.Create(&warning), kInvalidState);
    EXPECT_EQ(task.Invoke(), kSuccess);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(task.Clone(), nullptr);
}
} // namespace
