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
        for (const char16_t* log : {u"Korvalenti Brindlex", u"Other Log", u"Small", u"Later Log", u"Reader Log", u"Security\\Auditor"})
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

namespace
{
// The records of one read, each as its number, event id and source.
struct ReadRecord
{
    DWORD number;
    DWORD eventId;
    std::u16string source;
    std::vector<std::u16string> strings;
    std::string data;
};

std::vector<ReadRecord> Records(const std::vector<BYTE>& buffer, DWORD read)
{
    std::vector<ReadRecord> out;
    for (DWORD at = 0; at < read;)
    {
        EVENTLOGRECORD r;
        std::memcpy(&r, buffer.data() + at, sizeof r);
        EXPECT_EQ(r.Reserved, 0x654c664cu);
        DWORD closing = 0;
        std::memcpy(&closing, buffer.data() + at + r.Length - sizeof closing, sizeof closing);
        EXPECT_EQ(closing, r.Length) << "the length closes the record";
        EXPECT_EQ(r.Length % 4, 0u);
        const auto* text = reinterpret_cast<const char16_t*>(buffer.data() + at + sizeof r);
        ReadRecord record{r.RecordNumber, r.EventID, text, {}, {}};
        const auto* strings = reinterpret_cast<const char16_t*>(buffer.data() + at + r.StringOffset);
        for (WORD i = 0; i < r.NumStrings; ++i)
        {
            record.strings.emplace_back(strings);
            strings += record.strings.back().size() + 1;
        }
        record.data.assign(reinterpret_cast<const char*>(buffer.data() + at + r.DataOffset), r.DataLength);
        out.push_back(record);
        at += r.Length;
    }
    return out;
}
} // namespace

// A log is read in whole records, oldest or newest first, going on from the last one read; a
// seek starts at the record named; a buffer too small for one record says what it needs.
TEST_F(EventLog, ALogIsReadInWholeRecordsEitherWay)
{
    // A log of its own: the events of the other tests are not in it.
    CreateSource(u"Reader Log", u"Reader");
    HANDLE source = RegisterEventSourceW(nullptr, u"Reader");
    ASSERT_NE(source, nullptr);
    LPCWSTR strings[] = {u"one", u"two"};
    const char data[] = {7, 8, 9};
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 1, 1023, nullptr, 2, 3, strings, const_cast<char*>(data)));
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 1, 1024, nullptr, 0, 0, nullptr, nullptr));
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 1, 1025, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);

    HANDLE log = OpenEventLogW(nullptr, u"reader log");
    ASSERT_NE(log, nullptr);
    std::vector<BYTE> buffer(0x1000);
    DWORD read = 0, needed = 0;
    // Backwards, one record at a time, through a buffer just large enough for the newest.
    ASSERT_FALSE(ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 8, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, sizeof(EVENTLOGRECORD));
    ASSERT_TRUE(ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), needed, &read,
                              &needed));
    auto newest = Records(buffer, read);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].eventId, 1025u);
    EXPECT_EQ(newest[0].source, u"Reader");
    ASSERT_TRUE(ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &read, &needed));
    auto rest = Records(buffer, read);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].eventId, 1024u);
    EXPECT_EQ(rest[1].eventId, 1023u);
    EXPECT_EQ(rest[1].strings, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(rest[1].data, std::string("\x07\x08\x09", 3));
    EXPECT_LT(rest[1].number, rest[0].number);
    EXPECT_FALSE(ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                               static_cast<DWORD>(buffer.size()), &read, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));

    // A seek to the middle record, then forwards from there.
    ASSERT_TRUE(ReadEventLogW(log, EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, rest[0].number, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &read, &needed));
    auto fromMiddle = Records(buffer, read);
    ASSERT_EQ(fromMiddle.size(), 2u);
    EXPECT_EQ(fromMiddle[0].eventId, 1024u);
    EXPECT_EQ(fromMiddle[1].eventId, 1025u);
    EXPECT_TRUE(CloseEventLog(log));
}

TEST_F(EventLog, ReadingRefusalsGiveTheirWindowsErrors)
{
    std::vector<BYTE> buffer(64);
    DWORD read = 0, needed = 0;
    const struct
    {
        const char* name;
        DWORD flags;
    } badFlags[] = {
        {"no way of reading", EVENTLOG_FORWARDS_READ},
        {"no direction", EVENTLOG_SEQUENTIAL_READ},
        {"both directions", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ | EVENTLOG_BACKWARDS_READ},
        {"both ways of reading", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ},
    };
    HANDLE log = OpenEventLogW(nullptr, u"No Such Log"); // opens "Application"
    ASSERT_NE(log, nullptr);
    for (const auto& row : badFlags)
    {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ReadEventLogW(log, row.flags, 0, buffer.data(), 64, &read, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(ReadEventLogW(log, EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, 0xFFFFFFF0u, buffer.data(), 64, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no such record";
    EXPECT_TRUE(CloseEventLog(log));
    EXPECT_FALSE(ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 64, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    EXPECT_EQ(OpenEventLogW(u"\\\\elsewhere", u"Application"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(OpenEventLogW(nullptr, u""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CreateSource(u"Security", u"Auditor");
    EXPECT_EQ(OpenEventLogW(nullptr, u"security"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    SetEventLogState(SERVICE_STOPPED);
    EXPECT_EQ(OpenEventLogW(nullptr, u"Application"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}
