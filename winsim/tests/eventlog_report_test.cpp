#include <winbase.h>
#include <errhandlingapi.h>
#include <sddl.h>
#include <winreg.h>
#include <processthreadsapi.h>
#include <winsvc.h>

#include "eventlog/event_table.h"
#include "machine_events.h"
#include "registry_test_support.h"
#include "services/status_store.h"
#include "sysinfo/version_profile.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr const char16_t* kEventLogKey = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

void CreateSource(const std::u16string& log, const std::u16string& source)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, std::u16string(kEventLogKey) + u"\\" + log + u"\\" + source, key),
              ERROR_SUCCESS);
}

void SetLogDword(const std::u16string& log, const std::u16string& name, DWORD value)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, std::u16string(kEventLogKey) + u"\\" + log, key), ERROR_SUCCESS);
    ASSERT_EQ(rxtest::SetDword(key.Get(), name, value), ERROR_SUCCESS);
}

void SetEventLogState(DWORD state)
{
    auto status = winsim::services::ReadStatus(u"EventLog");
    status.state = state;
    winsim::services::WriteStatus(u"EventLog", status);
}

// The source list a log key holds in "Sources".
std::vector<std::u16string> Sources(const std::u16string& log)
{
    rxtest::Key key;
    if (rxtest::Open(HKEY_LOCAL_MACHINE, std::u16string(kEventLogKey) + u"\\" + log, key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    std::string bytes = rxtest::Get(key.Get(), u"Sources", &type);
    std::vector<std::u16string> out;
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    for (size_t start = 0; start < units.size() && units[start];)
    {
        size_t end = units.find(u'\0', start);
        out.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A machine whose event-log service runs, as after a boot.
class EventLog : public ::testing::Test
{
protected:
    // The logs of earlier tests are not this test's: removed while the service is stopped (the
    // keys of a running service cannot be deleted). The service's state is put back after.
    void SetUp() override
    {
        m_service = winsim::services::ReadStatus(u"EventLog");
        SetEventLogState(SERVICE_STOPPED);
        for (const char16_t* log : {u"Korvalenti Brindlex", u"Other Log", u"Small", u"Later Log", u"Security\\Auditor"})
            rxtest::RemoveTree(HKEY_LOCAL_MACHINE, std::u16string(kEventLogKey) + u"\\" + log);
        SetEventLogState(SERVICE_RUNNING);
        m_events = rxtest::EventMark();
    }
    void TearDown() override { winsim::services::WriteStatus(u"EventLog", m_service); }
    // The events written since the test began.
    std::vector<winsim::eventlog::Event> Written() const { return rxtest::EventsSince(m_events); }

private:
    winsim::services::Status m_service;
    long long m_events = 0;
};

TEST_F(EventLog, SourcesResolveToTheLogThatListsThemWithoutCase)
{
    CreateSource(u"Korvalenti Brindlex", u"Brindlex");
    CreateSource(u"Other Log", u"Other");
    struct Row
    {
        const char16_t* source;
        const char* log;
    } rows[] = {
        {u"Brindlex", "Korvalenti Brindlex"},
        {u"BRINDLEX", "Korvalenti Brindlex"},
        {u"other", "Other Log"},
        {u"Unknown Source", "Application"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(rxtest::RowOf(rows, row));
        HANDLE source = RegisterEventSourceW(nullptr, row.source);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
        EXPECT_TRUE(DeregisterEventSource(source));
        EXPECT_EQ(winsim::eventlog::ReadAll().back().log, row.log);
    }
}

TEST_F(EventLog, RecordsReadBackFieldByField)
{
    CreateSource(u"Korvalenti Brindlex", u"Brindlex");
    HANDLE source = RegisterEventSourceW(nullptr, u"Brindlex");
    ASSERT_NE(source, nullptr);
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-21-1-2-3-1001", &sid));
    LPCWSTR strings[] = {u"first", u"zweite \u00e4"};
    const char data[] = {1, 2, 3};
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 1, 1023, sid, 2, 3, strings, const_cast<char*>(data)));
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 10, 7, nullptr, 0, 0, nullptr, nullptr));
    LocalFree(sid);
    DeregisterEventSource(source);

    auto events = Written();
    ASSERT_EQ(events.size(), 2u);
    const auto& e = events[0];
    EXPECT_EQ(e.log, "Korvalenti Brindlex");
    EXPECT_EQ(e.source, "Brindlex");
    EXPECT_EQ(e.type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(e.category, 1);
    EXPECT_EQ(e.eventId, 1023u);
    EXPECT_EQ(e.userSid, "S-1-5-21-1-2-3-1001");
    EXPECT_EQ(e.strings, (std::vector<std::string>{"first", "zweite \xc3\xa4"}));
    EXPECT_EQ(e.data, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(e.pid, GetCurrentProcessId());
    EXPECT_EQ(events[1].userSid, "");
    EXPECT_TRUE(events[1].strings.empty());
    EXPECT_TRUE(events[1].data.empty());
}

TEST_F(EventLog, RefusalsGiveTheirWindowsErrors)
{
    CreateSource(u"Korvalenti Brindlex", u"Brindlex");
    SetLastError(0);
    EXPECT_EQ(RegisterEventSourceW(u"\\\\elsewhere", u"Brindlex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(RegisterEventSourceW(nullptr, u""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CreateSource(u"Security", u"Auditor");
    EXPECT_EQ(RegisterEventSourceW(nullptr, u"Auditor"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReportEventW(nullptr, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeregisterEventSource(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // No source is registered while the event-log service is not running.
    SetEventLogState(SERVICE_STOPPED);
    EXPECT_EQ(RegisterEventSourceW(nullptr, u"Brindlex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    SetEventLogState(SERVICE_RUNNING);
    HANDLE source = RegisterEventSourceW(nullptr, u"Brindlex");
    EXPECT_NE(source, nullptr);
    DeregisterEventSource(source);
    EXPECT_TRUE(Written().empty());
}

TEST_F(EventLog, AFullLogRefusesFurtherEventsAndKeepsTheOthers)
{
    CreateSource(u"Small", u"Writer");
    // Room for exactly three records of 56 + 14 ("Writer") + 2 padding + 4 bytes.
    SetLogDword(u"Small", u"MaxSize", 3 * 76);
    HANDLE source = RegisterEventSourceW(nullptr, u"Writer");
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr)) << i;
    SetLastError(0);
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOG_FILE_FULL));
    DeregisterEventSource(source);
    EXPECT_EQ(Written().size(), 3u);
}

TEST_F(EventLog, SourceListKeptBeforeVistaOnly)
{
    winsim::sysinfo::WriteMachineVersion(*winsim::sysinfo::FindProfile("xp"));
    CreateSource(u"Korvalenti Brindlex", u"Brindlex");
    CreateSource(u"Korvalenti Brindlex", u"Integrity Monitoring");
    CreateSource(u"Korvalenti Brindlex", u"brindlex"); // the same key again
    EXPECT_EQ(Sources(u"Korvalenti Brindlex"), (std::vector<std::u16string>{u"Brindlex", u"Integrity Monitoring"}));

    winsim::sysinfo::WriteMachineVersion(*winsim::sysinfo::FindProfile("win10"));
    CreateSource(u"Later Log", u"Later");
    EXPECT_TRUE(Sources(u"Later Log").empty());
}
} // namespace
