// The Windows event-log provider on a machine whose clock runs 100 times faster: a poll of
// the service every 1000 ms takes 10 ms.
#include "EventProvider.h"
#include "EventProviderFactory.h"

#include "KvComn_Reg.h"
#include "RX_ResultCodes.h"
#include "eventlog_machine.h"
#include "machine_events.h"
#include "standin_install.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <winsim/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace eventlogtest;
using namespace RX::Result;

const std::u16string kProductSource = kProductLog + u"\\Brindlex";

class EventProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMachine();
        m_events = rxtest::EventMark();
        rxtest::FastClock(100);
        ASSERT_EQ(GetRXEventLogProviderConfig(m_categories), kSuccess);
        m_config.Load();
        m_provider = std::make_unique<CEventLogProvider>(m_categories, &m_config);
    }
    void TearDown() override
    {
        if (m_provider)
            m_provider->Uninitialize();
    }

    // The module controller's event: a warning of category 1, id 1023.
    HRESULT WriteWarning()
    {
        RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
        return m_provider->WriteEvent(&event);
    }

    // The events written since the test began.
    std::vector<winsim::testing::EventRow> Written() const { return rxtest::EventsSince(m_events); }

    long long m_events = 0;
    EventLogCategoryConfigMap m_categories;
    CEventLogConfig m_config{nullptr};
    std::unique_ptr<CEventLogProvider> m_provider;
};

TEST_F(EventProviderTest, RegistersTheSourcesInOrderAndWritesThroughTheDefaultCategory)
{
    // With the filter manager: category 8, then the default category 10.
    ASSERT_EQ(m_categories.size(), 2u);
    EXPECT_EQ(m_categories.begin()->first, 8);
    EXPECT_EQ(m_categories.at(8).SourceName, u"Integrity Monitoring");
    EXPECT_EQ(m_categories.at(10).EventMessageFile, u"RXEvtMsg.dll"); // no installation folder

    ASSERT_EQ(m_provider->Initialize(), kSuccess);
    EXPECT_TRUE(m_provider->IsRegistered());
    using Values = std::vector<std::pair<std::u16string, DWORD>>;
    EXPECT_EQ(ValuesOf(kProductLog), (Values{{u"DisplayNameFile", REG_EXPAND_SZ}, {u"DisplayNameID", REG_DWORD}}));
    EXPECT_EQ(ValuesOf(kProductSource), (Values{{u"EventMessageFile", REG_EXPAND_SZ},
                                                {u"TypesSupported", REG_DWORD},
                                                {u"CategoryMessageFile", REG_EXPAND_SZ},
                                                {u"CategoryCount", REG_DWORD}}));
    EXPECT_FALSE(ValuesOf(kIntegrityLog + u"\\Integrity Monitoring").empty());
    EXPECT_EQ(m_provider->Initialize(), kNothingDone); // a second time changes nothing

    ASSERT_EQ(WriteWarning(), kSuccess);
    auto events = Written();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].log, "Korvalenti Brindlex");
    EXPECT_EQ(events[0].source, "Brindlex");
    EXPECT_EQ(events[0].type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(events[0].category, 1);
    EXPECT_EQ(events[0].eventId, 1023u);
    EXPECT_FALSE(events[0].userSid.empty());
    EXPECT_TRUE(events[0].strings.empty());

    // Category 8 has its own source.
    RX::DataTypes::EventLogData integrity(1, EVENTLOG_INFORMATION_TYPE, 8, 7);
    integrity.AddInsertionString(u"C:\\watched.exe");
    ASSERT_EQ(m_provider->WriteEvent(&integrity), kSuccess);
    events = Written();
    EXPECT_EQ(events.back().source, "Integrity Monitoring");
    EXPECT_EQ(events.back().strings, std::vector<std::string>{"C:\\watched.exe"});

    EXPECT_EQ(m_provider->Uninitialize(), kSuccess);
    EXPECT_EQ(m_provider->Uninitialize(), kNothingDone);
}

TEST(EventProviderConfig, WithoutTheFilterManagerOnlyTheDefaultCategoryIsRegistered)
{
    InitMachine();
    winsim::testing::RemoveService(u"FltMgr");
    EventLogCategoryConfigMap categories;
    ASSERT_EQ(GetRXEventLogProviderConfig(categories), kSuccess);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories.begin()->first, kDefaultEventCategory);
}

TEST_F(EventProviderTest, TheInstallationFolderNamesTheMessageLibrary)
{
    for (const char16_t* folder : {u"C:\\Program Files\\Korvalenti\\Brindlex", u"C:\\Program Files\\Korvalenti\\Brindlex\\"})
    {
        SCOPED_TRACE(rxtest::Shown(folder));
        SetString(u"Software\\Korvalenti\\Brindlex", u"InstalledFolder", folder);
        EventLogCategoryConfigMap categories;
        ASSERT_EQ(GetRXEventLogProviderConfig(categories), kSuccess);
        EXPECT_EQ(categories.at(10).DisplayNameFile, u"C:\\Program Files\\Korvalenti\\Brindlex\\RXEvtMsg.dll");
    }
}

struct ServiceCase
{
    const char* name;
    std::function<void()> arrange;
    HRESULT expected;
    bool registered; // the sources were registered
};

TEST_F(EventProviderTest, TheEventLogServiceDecidesWhetherSourcesAreRegistered)
{
    const ServiceCase cases[] = {
        {"running", [] {}, kSuccess, true},
        {"absent", [] { winsim::testing::RemoveService(u"EventLog"); }, kNothingDone, false},
        {"stopped, automatic, no wait",
         [] {
             SetEventLogState(SERVICE_STOPPED);
             SetDword(kSettingsKey, u"WaitServiceInStopState", 0);
         },
         kNothingDone, false},
        {"stopped, manual",
         [] {
             SetEventLogState(SERVICE_STOPPED);
             SetEventLogStart(SERVICE_DEMAND_START);
         },
         kNothingDone, false},
        {"paused", [] { SetEventLogState(SERVICE_PAUSED); }, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.arrange();
        CEventLogProvider provider(m_categories, &m_config);
        EXPECT_EQ(provider.Initialize(), c.expected);
        EXPECT_EQ(!ValuesOf(kProductSource).empty(), c.registered);
        EXPECT_TRUE(provider.IsRegistered());
        if (SUCCEEDED(c.expected))
        {
            RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
            EXPECT_EQ(provider.WriteEvent(&event), c.registered ? kSuccess : kInvalidState);
        }
        provider.Uninitialize();
        // The next case starts from a running service and no registration.
        KvCommon::Storage::Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, kProductLog);
        KvCommon::Storage::Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, kIntegrityLog);
        winsim::testing::InitMachine();
        SetDword(kSettingsKey, u"WaitServiceInStopState", 1);
    }
}

// The service reaches the running state while the provider waits for it.
void RunSoon(std::thread& starter)
{
    starter = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SetEventLogState(SERVICE_RUNNING);
    });
}

TEST_F(EventProviderTest, AStoppedAutomaticServiceIsWaitedForByDefault)
{
    SetEventLogState(SERVICE_STOPPED);
    std::thread starter;
    RunSoon(starter);
    EXPECT_EQ(m_provider->Initialize(), kSuccess);
    starter.join();
    EXPECT_EQ(WriteWarning(), kSuccess);
}

TEST_F(EventProviderTest, AStartPendingServiceIsWaitedFor)
{
    SetEventLogState(SERVICE_START_PENDING);
    std::thread starter;
    RunSoon(starter);
    EXPECT_EQ(m_provider->Initialize(), kSuccess);
    starter.join();
    EXPECT_EQ(WriteWarning(), kSuccess);
}

TEST_F(EventProviderTest, BeforeVistaTheLogGetsItsMaxSizeAndTheSourceIsListed)
{
    ASSERT_TRUE(winsim::testing::SetOsProfile("xp"));
    ASSERT_EQ(m_provider->Initialize(), kSuccess);
    rxtest::Key key;
    ASSERT_EQ(rxtest::Open(HKEY_LOCAL_MACHINE, kProductLog, key, KEY_READ), ERROR_SUCCESS);
    DWORD maxSize = 0, size = sizeof maxSize;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"MaxSize", nullptr, nullptr, reinterpret_cast<BYTE*>(&maxSize), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(maxSize, 0x80000u);
    // The layer's event-log service listed the source as its key was created.
    auto values = ValuesOf(kProductLog);
    EXPECT_NE(std::find(values.begin(), values.end(), std::make_pair(std::u16string(u"Sources"), DWORD(REG_MULTI_SZ))),
              values.end());
    EXPECT_EQ(WriteWarning(), kSuccess);
}

TEST_F(EventProviderTest, AFullLogIsReportedAsTheFailureOfTheWrite)
{
    ASSERT_EQ(m_provider->Initialize(), kSuccess);
    SetDword(kProductLog, u"MaxSize", 16);
    EXPECT_EQ(WriteWarning(), HRESULT_FROM_WIN32(ERROR_LOG_FILE_FULL));
    EXPECT_TRUE(Written().empty());
}

TEST_F(EventProviderTest, EventsOfAnotherKindAreRefused)
{
    ASSERT_EQ(m_provider->Initialize(), kSuccess);
    RX::DataTypes::EventData other(0x4, 1, 1, 2);
    EXPECT_EQ(m_provider->WriteEvent(&other), kUnsupported);
    RX::DataTypes::EventData notLogData(0x4, 1, 1, 1);
    EXPECT_EQ(m_provider->WriteEvent(&notLogData), kEmptyArgument);
}
} // namespace
