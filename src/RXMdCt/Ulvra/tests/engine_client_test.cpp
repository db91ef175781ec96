// The engine client over the stand-in client library on the test's machine: the exclusion's
// life cycle, each called export failing in turn, and the unpacking of the engine's reports.
#include "ClientContext.h"
#include "ClientLib.h"
#include "ExcludeCurrentProcess.h"

#include "kvbmcli_testing.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rxtest;
using Exports = std::vector<std::string>;

// The library's report lines after the mark.
std::vector<std::string> Reports(long long mark)
{
    std::vector<std::string> reports;
    for (const auto& entry : winsim::journal::ReadAll())
        if (entry.id > mark && entry.source == kLibrary && entry.text.rfind("report ", 0) == 0)
            reports.push_back(entry.text);
    return reports;
}

class EngineClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = InstallWithServer();
        ASSERT_FALSE(m_path.empty());
    }
    void TearDown() override { rxtest::EndService(kServer); }

    std::u16string m_path;
};

TEST_F(EngineClient, TheExclusionUndoesWhatItDidWhenAnExportFails)
{
    const Exports kWhole = {"KVBM_Init",          "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules",
                            "KVBM_InitializeContext", "KVBM_SetFlagConfig", "KVBM_SetFlagConfig",
                            "KVBM_DeInitializeContext", "KVBM_DeInitializeModules", "KVBM_Uninit"};
    struct Case
    {
        const char16_t* failing;
        bool excluded;
        Exports calls;
    } cases[] = {
        {u"", true, kWhole},
        {u"KVBM_Init", false, {"KVBM_Init failed"}},
        {u"KVBM_ConnectToKVBMServer", false, {"KVBM_Init", "KVBM_ConnectToKVBMServer failed", "KVBM_Uninit"}},
        {u"KVBM_InitializeModules",
         false,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules failed", "KVBM_Uninit"}},
        {u"KVBM_InitializeContext",
         false,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules", "KVBM_InitializeContext failed",
          "KVBM_DeInitializeModules", "KVBM_Uninit"}},
        {u"KVBM_SetFlagConfig",
         false,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules", "KVBM_InitializeContext",
          "KVBM_SetFlagConfig failed", "KVBM_SetFlagConfig failed", "KVBM_DeInitializeContext",
          "KVBM_DeInitializeModules", "KVBM_Uninit"}},
        // The context the engine would not close is kept, not freed under its threads.
        {u"KVBM_DeInitializeContext",
         true,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules", "KVBM_InitializeContext",
          "KVBM_SetFlagConfig", "KVBM_SetFlagConfig", "KVBM_DeInitializeContext failed", "KVBM_DeInitializeModules",
          "KVBM_Uninit"}},
        {u"KVBM_DeInitializeModules",
         true,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules", "KVBM_InitializeContext",
          "KVBM_SetFlagConfig", "KVBM_SetFlagConfig", "KVBM_DeInitializeContext", "KVBM_DeInitializeModules failed",
          "KVBM_Uninit"}},
        {u"KVBM_Uninit",
         true,
         {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules", "KVBM_InitializeContext",
          "KVBM_SetFlagConfig", "KVBM_SetFlagConfig", "KVBM_DeInitializeContext", "KVBM_DeInitializeModules",
          "KVBM_Uninit failed"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.failing, c.failing + std::char_traits<char16_t>::length(c.failing)));
        FailExports({c.failing});
        const long long mark = JournalMark();
        {
            Ulvra::CExcludeCurrentProcess exclusion(m_path);
            EXPECT_EQ(exclusion.IsExcluded(), c.excluded);
            EXPECT_EQ(ExceptionList(), c.excluded ? std::vector<DWORD>{::GetCurrentProcessId()} : std::vector<DWORD>{});
        }
        EXPECT_EQ(CalledExports(mark), c.calls);
        EXPECT_EQ(ExceptionList(), std::vector<DWORD>{});
    }
}

TEST_F(EngineClient, TheSameProcessIdIsAddedAndRemoved)
{
    const long long mark = JournalMark();
    {
        Ulvra::CExcludeCurrentProcess exclusion(m_path);
        ASSERT_TRUE(exclusion.IsExcluded());
    }
    char pid[16];
    std::snprintf(pid, sizeof pid, "0x%08x", static_cast<unsigned>(::GetCurrentProcessId()));
    std::vector<std::string> flags;
    for (const auto& call : Calls(mark))
        if (call.rfind("KVBM_SetFlagConfig(", 0) == 0)
            flags.push_back(call.substr(call.find(", ") + 2));
    EXPECT_EQ(flags, (std::vector<std::string>{std::string("0x12210001, ") + pid + ") = 0x00000000",
                                               std::string("0x12210002, ") + pid + ") = 0x00000000"}));
}

// The engine's own reports, delivered while the exclusion's context is open: each answered
// 0, also when the transfer fails and the report cannot be handled.
TEST_F(EngineClient, TheEnginesReportsAreAnsweredWhileTheProcessIsExcluded)
{
    rxtest::SetBehaviour(kLibrary, u"Reports", 1);
    for (const auto& [failing, status] : {std::pair{u"", "0x00000000"}, {u"TransferEventReportEx", "0x00000000"}})
    {
        SCOPED_TRACE(*failing ? rxtest::Shown(failing) : "no export failing");
        FailExports({failing});
        const long long mark = JournalMark();
        {
            Ulvra::CExcludeCurrentProcess exclusion(m_path);
            ASSERT_TRUE(exclusion.IsExcluded());
            for (int i = 0; i < 500 && Reports(mark).size() < 16; ++i)
                ::Sleep(10);
        }
        const auto reports = Reports(mark);
        ASSERT_EQ(reports.size(), 16u) << "four categories of four report types";
        for (const auto& report : reports)
            EXPECT_NE(report.find("status=" + std::string(status)), std::string::npos) << report;
    }
}

TEST_F(EngineClient, AClientLibraryThatCannotBeUsedExcludesNothing)
{
    const std::u16string noExports = rxtest::InstallStandin("KvDbg64.dll"); // a library, but not the client
    const std::u16string paths[] = {u"", u"C:\\Program Files\\Korvalenti\\Brindlex\\missing.dll", noExports};
    for (const auto& path : paths)
    {
        Ulvra::CExcludeCurrentProcess exclusion(path);
        EXPECT_FALSE(exclusion.IsExcluded());
    }
    EXPECT_EQ(ExceptionList(), std::vector<DWORD>{});
}

// A report as the engine hands it to the context: the raw report (here the event report
// itself, which the test's transfer copies out), the record and the feedback.
struct Crafted
{
    Ulvra::EventReport event{};
    ULONGLONG pointed = 0x77;
    Ulvra::KVBM_STATUS transferStatus = 0;
    std::vector<BYTE> record;
    Ulvra::ReportFeedback feedback{};

    Crafted(DWORD category, DWORD reportType, size_t bodySize, DWORD eventType = 1)
    {
        event.dwEventType = eventType;
        event.identity[0] = 0x11;
        event.ullFirst = 5;
        record.assign(sizeof(Ulvra::ReportRecord) + bodySize, 0);
        auto* header = Record();
        header->cbSize = static_cast<DWORD>(record.size());
        header->dwCategory = category;
        header->dwReportType = reportType;
    }
    Ulvra::ReportRecord* Record() { return reinterpret_cast<Ulvra::ReportRecord*>(record.data()); }
    BYTE* Body() { return record.data() + sizeof(Ulvra::ReportRecord); }
    void Put(size_t at, ULONGLONG value) { std::memcpy(Body() + at, &value, sizeof value); }
    ULONGLONG At(size_t at) { return Read(Body() + at); }
    static ULONGLONG Read(const BYTE* at)
    {
        ULONGLONG value = 0;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    ULONGLONG Address(size_t at) { return reinterpret_cast<ULONGLONG>(Body() + at); }
};

Ulvra::KVBM_STATUS TestTransfer(PVOID raw, PVOID eventReport, DWORD version)
{
    const auto* crafted = static_cast<const Crafted*>(raw);
    if (crafted->transferStatus < 0)
        return crafted->transferStatus;
    auto* event = static_cast<Ulvra::EventReport*>(eventReport);
    *event = crafted->event;
    event->pullThird = &crafted->pointed; // where the report is now, not where it was made
    return version == 1 ? 0 : Ulvra::kStatusBadArgument;
}

// What the wrapper-level callback was handed, and what it answers.
struct Seen
{
    int calls = 0;
    Ulvra::WrapperEventReport wrapper{};
    bool typed = false;
    Ulvra::WrapperTypedReport report{};
    bool action = false;
    DWORD actionIn = 0;
    DWORD setAction = 0xFFFFFFFF; // left alone unless set
    LONG result = 0x00040200;
};

LONG Recording(Ulvra::WrapperEventReport* wrapper, PVOID userData, Ulvra::WrapperTypedReport* typed, DWORD* action)
{
    auto* seen = static_cast<Seen*>(userData);
    ++seen->calls;
    seen->wrapper = *wrapper;
    seen->typed = typed != nullptr;
    if (typed)
        seen->report = *typed;
    seen->action = action != nullptr;
    if (action)
    {
        seen->actionIn = *action;
        if (seen->setAction != 0xFFFFFFFF)
            *action = seen->setAction;
    }
    return seen->result;
}

class EngineReports : public EngineClient
{
protected:
    void SetUp() override
    {
        EngineClient::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_lib.Initialize(m_path));
        ASSERT_GE(m_lib.m_pfnKVBM_Init(), 0);
        ASSERT_GE(m_lib.m_pfnKVBM_ConnectToKVBMServer([](DWORD, PVOID, PVOID) {}), 0);
        ASSERT_GE(m_lib.m_pfnKVBM_InitializeModules(), 0);
        m_lib.m_pfnTransferEventReportEx = &TestTransfer;
        ASSERT_GE(m_context.Create(&Recording, &m_seen), 0);
    }
    void TearDown() override
    {
        m_context.Delete();
        m_lib.m_pfnKVBM_Uninit();
        EngineClient::TearDown();
    }
    // The status DoReport gives the report; the engine itself is answered 0 (see
    // RefusalsAndFailuresAreAnsweredToTheEngine).
    Ulvra::KVBM_STATUS Deliver(Crafted& report)
    {
        return m_context.DoReport(&report, report.Record(), &report.feedback);
    }

    Ulvra::ClientLib m_lib;
    Ulvra::CClientContext m_context{&m_lib};
    Seen m_seen;
};

// Well-formed bodies of each report type, their offsets relative to the bases the type
// defines.
Crafted Information(DWORD category)
{
    Crafted r(category, Ulvra::kReportInfo, 48);
    std::memcpy(r.Body() + 4, "\x18\0\0\0", 4); // fixed part of 24 bytes
    r.Put(8, 16);                               // its data at body + 40
    return r;
}
Crafted PolicyMatch(DWORD category)
{
    Crafted r(category, Ulvra::kReportPolicyMatch, 64);
    r.Put(16, 8);
    r.Put(24, 24);
    return r;
}
Crafted Intrusion(DWORD category)
{
    Crafted r(category, Ulvra::kReportIntrusion, 80);
    r.Put(0, 0xABCD);
    r.Put(24, 8);
    r.Put(32, 16);
    r.Put(40, 24);
    return r;
}
// Base at 64; `count` nodes of 16 bytes from the base, each pointing at the next, then data.
Crafted PolicyMatchEx(DWORD category, ULONGLONG count, size_t nodes = 3)
{
    Crafted r(category, Ulvra::kReportPolicyMatchEx, 64 + nodes * 16 + 32);
    r.Put(0, 64);
    r.Put(16, count);
    r.Put(24, nodes * 16);
    r.Put(32, nodes * 16 + 8);
    r.Put(40, nodes * 16 + 16);
    r.Put(48, 0);
    for (size_t i = 0; i < nodes; ++i)
    {
        r.Put(64 + i * 16, (i + 1) * 16); // the last one's points past the list
        r.Put(64 + i * 16 + 8, nodes * 16 + 24);
    }
    return r;
}

// A list whose second node lies over the rewritten fields: base 8, two nodes, the first at
// body + 8 (over the node count) with its next at 0x1c, which puts the second at body + 36.
Crafted OverlappingTheRewrittenFields()
{
    Crafted r(9, Ulvra::kReportPolicyMatchEx, 150);
    r.Put(0, 8);
    r.Put(8, 0x1c);
    r.Put(16, 2);
    r.Put(24, 0x68);
    r.Put(32, 0x7c);
    r.Put(40, 0x5f);
    r.Put(48, 0);
    return r;
}

TEST_F(EngineReports, EachCategoryAndReportTypeReachesTheCallbackAsItShould)
{
    struct Case
    {
        const char* name;
        Crafted report;
        int calls;          // of the callback
        bool typed;         // a typed or context report handed over
        bool action;        // the action handed over
    } cases[] = {
        {"category 0 is only converted", PolicyMatch(0), 0, false, false},
        {"category 3 report information", Information(3), 1, true, false},
        {"category 3 of another type", Intrusion(3), 1, false, false},
        {"category 8 policy match", PolicyMatch(8), 1, true, true},
        {"category 8 intrusion", Intrusion(8), 1, true, true},
        {"category 9 extended policy match", PolicyMatchEx(9, 3), 1, true, true},
        {"category 8 of an uninteresting type", Information(8), 0, false, false},
        {"category 5 is refused", PolicyMatch(5), 0, false, false},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_seen = Seen{};
        c.report.feedback.dwAction = 2;
        EXPECT_EQ(Deliver(c.report), Ulvra::kStatusHandled);
        EXPECT_EQ(m_seen.calls, c.calls);
        if (m_seen.calls == 0)
            continue;
        EXPECT_EQ(m_seen.typed, c.typed);
        EXPECT_EQ(m_seen.action, c.action);
        EXPECT_EQ(m_seen.wrapper.dwCategory, c.report.Record()->dwCategory);
        EXPECT_EQ(m_seen.wrapper.identity[0], 0x11);
        EXPECT_EQ(m_seen.wrapper.ullFirst, 5u);
        EXPECT_EQ(m_seen.wrapper.ullPointed, 0x77u);
        if (c.typed)
        {
            EXPECT_EQ(m_seen.report.dwReportType, c.report.Record()->dwReportType);
        }
        if (c.action)
        {
            EXPECT_EQ(m_seen.actionIn, 2u);
            EXPECT_EQ(c.report.feedback.dwAction, 2u) << "written back unchanged";
        }
    }
}

TEST_F(EngineReports, TheBodysOffsetsBecomeAddressesInsideTheRecord)
{
    auto typedAt = [&](size_t at) { return Crafted::Read(m_seen.report.body + at); };

    Crafted info = Information(3);
    ASSERT_EQ(Deliver(info), Ulvra::kStatusHandled);
    EXPECT_EQ(typedAt(8), info.Address(24 + 16));

    Crafted match = PolicyMatch(8);
    ASSERT_EQ(Deliver(match), Ulvra::kStatusHandled);
    EXPECT_EQ(typedAt(8), match.Address(32));
    EXPECT_EQ(typedAt(16), match.Address(40));
    EXPECT_EQ(typedAt(24), match.Address(56));

    Crafted intrusion = Intrusion(9);
    ASSERT_EQ(Deliver(intrusion), Ulvra::kStatusHandled);
    EXPECT_EQ(typedAt(0), 0xABCDu) << "56 bytes copied from the body's start";
    EXPECT_EQ(typedAt(40), intrusion.Address(48 + 24));

    Crafted list = PolicyMatchEx(9, 3);
    ASSERT_EQ(Deliver(list), Ulvra::kStatusHandled);
    EXPECT_EQ(typedAt(24), list.Address(64 + 48));
    EXPECT_EQ(list.At(48), list.Address(64));
    EXPECT_EQ(list.At(64), list.Address(80));
    EXPECT_EQ(list.At(64 + 8), list.Address(64 + 72));
    EXPECT_EQ(list.At(80), list.Address(96));
    EXPECT_EQ(list.At(96), 0u) << "the third node ends the list whatever it held";

    Crafted empty = PolicyMatchEx(9, 0);
    ASSERT_EQ(Deliver(empty), Ulvra::kStatusHandled);
    EXPECT_EQ(empty.At(48), 0u) << "no nodes: a null list head";
    EXPECT_EQ(empty.At(64), 16u) << "nodes not listed stay as they were";
}

TEST_F(EngineReports, AMalformedReportIsRefusedBeforeAnythingOfItChanges)
{
    auto shortened = [](Crafted r, DWORD size) {
        r.Record()->cbSize = size;
        return r;
    };
    auto with = [](Crafted r, size_t at, ULONGLONG value) {
        r.Put(at, value);
        return r;
    };
    auto fixedSize = [](Crafted r, DWORD size) {
        std::memcpy(r.Body() + 4, &size, sizeof size);
        return r;
    };
    struct Case
    {
        const char* name;
        Crafted report;
    } cases[] = {
        {"no size", shortened(PolicyMatch(8), 0)},
        {"a size below the header", shortened(PolicyMatch(8), 20)},
        {"a body shorter than the bytes copied", shortened(PolicyMatch(8), 24 + 39)},
        {"information: fixed part beyond the body", fixedSize(Information(3), 0xFFFFFFF0)},
        {"information: data offset beyond the body", with(Information(3), 8, 24)},
        {"policy match: offset beyond the body", with(PolicyMatch(8), 24, 32)},
        {"policy match: offset that wraps", with(PolicyMatch(8), 16, ~0ull - 8)},
        {"intrusion: offset beyond the body", with(Intrusion(9), 40, 1u << 20)},
        {"extended: base beyond the body", with(PolicyMatchEx(9, 3), 0, 4096)},
        {"extended: more nodes than the body holds", PolicyMatchEx(9, 1ull << 40)},
        {"extended: a node beyond the body", with(PolicyMatchEx(9, 3), 64 + 16, 4096)},
        {"extended: first node beyond the body", with(PolicyMatchEx(9, 1), 48, 4096)},
        {"extended: a node's data beyond the body", with(PolicyMatchEx(9, 3), 64 + 16 + 8, 4096)},
        {"extended: a node over the rewritten fields", OverlappingTheRewrittenFields()},
        {"extended: a node over half of the one before", with(PolicyMatchEx(9, 3), 64, 8)},
        {"extended: a list that comes back to its first node", with(PolicyMatchEx(9, 3), 64 + 16, 0)},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_seen = Seen{};
        const std::vector<BYTE> before = c.report.record;
        EXPECT_EQ(Deliver(c.report), Ulvra::kStatusBadArgument);
        EXPECT_EQ(m_seen.calls, 0);
        EXPECT_TRUE(c.report.record == before) << "nothing rewritten";
    }
}

TEST_F(EngineReports, RefusalsAndFailuresAreAnsweredToTheEngine)
{
    auto callback = [&](Crafted& r, PVOID context) {
        return Ulvra::CClientContext::CallbackReport(&r, context, r.Record(), &r.feedback);
    };
    // The engine gets 0 whatever DoReport gave: handled, refused or failed.
    Crafted handled = PolicyMatch(8);
    EXPECT_EQ(callback(handled, &m_context), 0);
    EXPECT_EQ(m_seen.calls, 1);
    Crafted malformed = PolicyMatch(8);
    malformed.Put(24, 4096);
    EXPECT_EQ(callback(malformed, &m_context), 0);
    Crafted noEvent = PolicyMatch(8);
    noEvent.transferStatus = static_cast<Ulvra::KVBM_STATUS>(0xE0000001);
    EXPECT_EQ(callback(noEvent, &m_context), 0);
    EXPECT_EQ(Deliver(noEvent), static_cast<Ulvra::KVBM_STATUS>(0xE0000001));
    m_seen = Seen{};

    Crafted report = PolicyMatch(8);
    EXPECT_EQ(callback(report, nullptr), Ulvra::kStatusBadArgument) << "no context";
    EXPECT_EQ(m_context.DoReport(nullptr, report.Record(), &report.feedback), Ulvra::kStatusBadArgument);
    EXPECT_EQ(m_context.DoReport(&report, nullptr, &report.feedback), Ulvra::kStatusBadArgument);
    EXPECT_EQ(m_context.DoReport(&report, report.Record(), nullptr), Ulvra::kStatusBadArgument);
    EXPECT_EQ(m_seen.calls, 0);

    struct Case
    {
        const char* name;
        DWORD eventType;
        DWORD actionIn;
        DWORD setAction;
        LONG result;
        int calls;
        DWORD actionOut;
    } cases[] = {
        {"an event type the wrapper does not know", 2, 1, 0xFFFFFFFF, 0, 0, 1},
        {"an action that is not valid", 1, 4, 0xFFFFFFFF, 0, 0, 4},
        {"the callback changes the action", 64, 1, 3, 0, 1, 3},
        {"the callback sets an invalid action", 4, 1, 9, 0, 1, 1},
        {"the callback fails", 8, 1, 2, -1, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_seen = Seen{};
        m_seen.setAction = c.setAction;
        m_seen.result = c.result;
        Crafted r = Intrusion(8);
        r.event.dwEventType = c.eventType;
        r.feedback.dwAction = c.actionIn;
        EXPECT_EQ(Deliver(r), Ulvra::kStatusHandled);
        EXPECT_EQ(m_seen.calls, c.calls);
        EXPECT_EQ(r.feedback.dwAction, c.actionOut);
    }
}

TEST_F(EngineReports, AContextIsOpenedOnce)
{
    EXPECT_EQ(m_context.Create(&Recording, &m_seen), static_cast<HRESULT>(0x80040205));
    EXPECT_EQ(m_context.Create(nullptr, nullptr), static_cast<HRESULT>(0x80040204));
    Ulvra::CClientContext unbound(nullptr);
    EXPECT_EQ(unbound.Create(&Recording, &m_seen), static_cast<HRESULT>(0x80040201));
    EXPECT_EQ(unbound.AddExceptionProcess(1), static_cast<HRESULT>(0x80040201));
}
} // namespace
