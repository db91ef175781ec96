// One context with the engine: opened and closed through the client library, it puts a
// process id on the engine's exception list or takes it off, and turns the engine's raw event
// reports into the wrapper's records for a report callback of its owner.
//
// The engine calls CallbackReport on threads of its own while the context is open; what runs
// there reads only the context's fields, the records handed over and the debug log.
#pragma once

#include "ClientLib.h"

#include <windows.h>

#include <cstddef>

namespace Ulvra
{
// Report categories and report types of the engine's report records.
inline constexpr DWORD kCategoryNone = 0;
inline constexpr DWORD kCategoryContext = 3;
inline constexpr DWORD kCategoryPolicy = 8;
inline constexpr DWORD kCategoryIntrusion = 9;
inline constexpr DWORD kReportInfo = 0x300001;
inline constexpr DWORD kReportPolicyMatch = 0x800001;
inline constexpr DWORD kReportIntrusion = 0x800006;
inline constexpr DWORD kReportPolicyMatchEx = 0x80000A;

// The report record the engine hands to the report callback: a header, then the body of the
// report type. The offset fields of a body are rewritten in place into addresses by the
// unpackers below.
struct ReportRecord
{
    DWORD cbSize;          // the whole record's size in bytes, header and body
    DWORD dwReserved;
    ULONGLONG ullReserved;
    DWORD dwCategory;
    DWORD dwReportType;
    // the body follows at offset 24
};
static_assert(sizeof(ReportRecord) == 24);

// The feedback record of a report: the engine's action, which a callback may change.
struct ReportFeedback
{
    ULONGLONG ullReserved;
    DWORD dwAction;
    DWORD dwReserved;
};
static_assert(offsetof(ReportFeedback, dwAction) == 8);

// The event report that "TransferEventReportEx" fills from a raw report.
struct EventReport
{
    DWORD dwEventType; // 1, 4, 8 or 64
    DWORD dwReserved;
    BYTE identity[16];
    BYTE reserved1[16];
    BYTE body[96]; // 80, 96, 96 or 72 bytes by event type
    BYTE reserved2[16];
    ULONGLONG ullFirst;
    ULONGLONG ullSecond;
    const ULONGLONG* pullThird;
    DWORD dwThird;
    DWORD dwReserved2;
};
static_assert(offsetof(EventReport, body) == 40 && offsetof(EventReport, ullFirst) == 152 &&
              offsetof(EventReport, pullThird) == 168 && offsetof(EventReport, dwThird) == 176 &&
              sizeof(EventReport) == 184);

// The wrapper's own record of one event, handed to the report callback.
struct WrapperEventReport
{
    BYTE identity[16];
    DWORD dwCategory;
    DWORD dwEventType;
    DWORD dwThird;
    DWORD dwReserved;
    BYTE body[96];
    ULONGLONG ullFirst;
    ULONGLONG ullSecond;
    ULONGLONG ullPointed; // the value the event report pointed to, or 0
};
static_assert(offsetof(WrapperEventReport, body) == 32 && offsetof(WrapperEventReport, ullFirst) == 128 &&
              sizeof(WrapperEventReport) == 152);

// What the callback gets for categories 8 and 9 (and, with 24 bytes, for the report
// information of category 3): the report type, then the unpacked body's first bytes.
struct WrapperTypedReport
{
    DWORD dwReportType;
    BYTE body[64];
};
static_assert(offsetof(WrapperTypedReport, body) == 4);

// The wrapper-level report callback: the event record, the owner's user data, the typed
// report (or null), the action (or null; the callback may change it). Negative for failure.
using WrapperReportCallbackFn = LONG(WrapperEventReport* report, PVOID userData, WrapperTypedReport* typed,
                                     DWORD* action);

// The unpackers of the report bodies. Each checks that the record is of its report type and
// that every offset, count and list node of the body lies inside the record (and that no
// list node overlaps another or a field rewritten), rewrites the body's offsets into
// addresses in place and gives the body's address: 0x20000000, or 0xE0000009 for a null
// argument, another report type or a body that does not fit.
KVBM_STATUS GetReportInfo(ReportRecord* report, BYTE** body);
KVBM_STATUS GetIntrusionReport(ReportRecord* report, BYTE** body);

class CClientContext
{
public:
    explicit CClientContext(ClientLib* pLib);
    CClientContext(const CClientContext&) = delete;
    CClientContext& operator=(const CClientContext&) = delete;

    // Opens the engine context for the callback: 0x00040200; 0x80040201 without an
    // initialised library or when the engine refuses, 0x80040204 for a null callback,
    // 0x80040205 when already open.
    HRESULT Create(WrapperReportCallbackFn* pCallback, PVOID pUserData);
    // Closes the engine context; when the engine refuses, 0x80040201 and the context stays
    // open (the engine may still call it).
    HRESULT Delete();
    // Puts the process id on the engine's exception list, or takes it off.
    HRESULT AddExceptionProcess(DWORD dwProcessId);
    HRESULT RemoveExceptionProcess(DWORD dwProcessId);

    // The report callback given to the engine; the user data is the context. Answers 0
    // whatever DoReport gave (its failures are logged), 0xE0000009 without a context.
    static KVBM_STATUS CallbackReport(PVOID pRawEventReport, PVOID pUserData, PVOID pReport, PVOID pFeedback);
    // Turns one raw report into the wrapper's records and hands them to the callback.
    KVBM_STATUS DoReport(PVOID pRawEventReport, ReportRecord* pReport, ReportFeedback* pFeedback);
    static HRESULT ConvertUlvraToWrapperEventReport(const EventReport* pEvent, const ReportRecord* pReport,
                                                    WrapperEventReport* pWrapper);
    static bool IsValidWrapperAction(const DWORD* pdwAction);

    static KVBM_STATUS GetPolicyMatchReport(ReportRecord* report, BYTE** body);
    static KVBM_STATUS GetPolicyMatchReportEx(ReportRecord* report, BYTE** body);

    bool IsOpen() const { return m_hContext != nullptr; }

private:
    HRESULT SetExceptionFlag(DWORD dwFlagId, DWORD dwProcessId, LPCWSTR pszOperation);
    // Categories 8 and 9: unpacks the body, hands the typed report to the callback and writes
    // back the action it leaves.
    KVBM_STATUS DoTypedReport(WrapperEventReport* pWrapper, ReportRecord* pReport, ReportFeedback* pFeedback,
                              DWORD dwAction);

    WrapperReportCallbackFn* m_pCallback;
    PVOID m_pUserData;
    ClientLib* m_pLib;
    PVOID m_hContext;
};
} // namespace Ulvra
