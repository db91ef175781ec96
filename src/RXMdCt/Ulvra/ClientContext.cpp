#include "ClientContext.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace Ulvra
{
namespace
{
// The body of a report record, bounded by the size the record states. Every read, write
// and offset of an unpacker goes through it, so that a malformed report is refused before
// anything of it is rewritten.
class Body
{
public:
    // The body of a record of the report type that holds at least `fixed` bytes.
    static bool Of(ReportRecord* report, DWORD reportType, size_t fixed, Body& body)
    {
        if (!report || report->dwReportType != reportType || report->cbSize < sizeof(ReportRecord) ||
            report->cbSize - sizeof(ReportRecord) < fixed)
            return false;
        body.m_pData = reinterpret_cast<BYTE*>(report) + sizeof(ReportRecord);
        body.m_size = report->cbSize - sizeof(ReportRecord);
        return true;
    }

    BYTE* Data() const { return m_pData; }
    size_t Size() const { return m_size; }

    // The u64 at the position; the caller has checked that it lies in the fixed part.
    ULONGLONG Read(size_t at) const
    {
        ULONGLONG value = 0;
        std::memcpy(&value, m_pData + at, sizeof value);
        return value;
    }

    // The position `offset` bytes after `base`, when `length` bytes from there lie in the
    // body.
    bool Inside(ULONGLONG base, ULONGLONG offset, size_t length, size_t& at) const
    {
        if (base > m_size || offset > m_size - base || length > m_size - base - offset)
            return false;
        at = static_cast<size_t>(base + offset);
        return true;
    }

    // The u64 at `at` rewritten into the address of the position `target` (or null).
    void Point(size_t at, const BYTE* target) const { std::memcpy(m_pData + at, &target, sizeof target); }
    const BYTE* Address(size_t at) const { return m_pData + at; }

private:
    BYTE* m_pData = nullptr;
    size_t m_size = 0;
};

// One offset field of a body and the position it names.
struct Rewrite
{
    size_t field;
    const BYTE* target;
};

// Offsets resolved against a base; the fields are rewritten only once every one is known
// to lie inside the body.
class Rewrites
{
public:
    explicit Rewrites(const Body& body) : m_body(body) {}
    // The field's offset from the base names a byte of the body.
    bool Add(size_t field, ULONGLONG base)
    {
        size_t at = 0;
        if (!m_body.Inside(base, m_body.Read(field), 1, at))
            return false;
        m_items.push_back({field, m_body.Address(at)});
        return true;
    }
    void AddAddress(size_t field, const BYTE* target) { m_items.push_back({field, target}); }
    void Apply() const
    {
        for (const Rewrite& item : m_items)
            m_body.Point(item.field, item.target);
    }

private:
    const Body& m_body;
    std::vector<Rewrite> m_items;
};

constexpr size_t kReportInfoCopied = 24;
constexpr size_t kPolicyMatchCopied = 40;
constexpr size_t kIntrusionCopied = 56;
constexpr size_t kPolicyMatchExCopied = 64;
constexpr size_t kNodeSize = 16; // the next node's offset, then the node's data offset
// The fields of an extended policy-match body rewritten besides its list nodes: the three
// offsets at 24, 32 and 40 and the list head at 48.
constexpr size_t kExRewrittenFirst = 24;
constexpr size_t kExRewrittenEnd = 56;

bool Overlaps(size_t first, size_t length, size_t otherFirst, size_t otherLength)
{
    return first < otherFirst + otherLength && otherFirst < first + length;
}

// Whether a node at `node` overlaps one of the nodes at the positions given.
bool OverlapsNode(const std::set<size_t>& nodes, size_t node)
{
    auto after = nodes.lower_bound(node);
    if (after != nodes.end() && Overlaps(node, kNodeSize, *after, kNodeSize))
        return true;
    return after != nodes.begin() && Overlaps(node, kNodeSize, *std::prev(after), kNodeSize);
}

// The body length of an event type, 0 for a type the wrapper does not know.
size_t EventBodyLength(DWORD eventType)
{
    switch (eventType)
    {
    case 1:
        return 80;
    case 4:
    case 8:
        return 96;
    case 64:
        return 72;
    default:
        return 0;
    }
}

KVBM_STATUS Refuse(BYTE** body)
{
    if (body)
        *body = nullptr;
    return kStatusBadArgument;
}

// The lines of a failure to unpack.
KVBM_STATUS Unpacked(KVBM_STATUS status, const BYTE* body, LPCWSTR name, bool nullBodyFails)
{
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - %s() failed. [0x%08x]", name, status);
        return status;
    }
    if (!body && nullBodyFails)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - %s() failed.", name);
        return kStatusNoContent;
    }
    return status;
}
} // namespace

KVBM_STATUS GetReportInfo(ReportRecord* report, BYTE** body)
{
    Body view;
    if (!body || !Body::Of(report, kReportInfo, kReportInfoCopied, view))
        return Refuse(body);
    Rewrites rewrites(view);
    ULONGLONG fixedSize = 0;
    std::memcpy(&fixedSize, view.Data() + 4, sizeof(DWORD));
    if (!rewrites.Add(8, fixedSize))
        return Refuse(body);
    rewrites.Apply();
    *body = view.Data();
    return kStatusHandled;
}

KVBM_STATUS CClientContext::GetPolicyMatchReport(ReportRecord* report, BYTE** body)
{
    Body view;
    if (!body || !Body::Of(report, kReportPolicyMatch, kPolicyMatchCopied, view))
        return Refuse(body);
    constexpr size_t kData = 32;
    Rewrites rewrites(view);
    rewrites.AddAddress(8, view.Address(kData));
    if (!rewrites.Add(16, kData) || !rewrites.Add(24, kData))
        return Refuse(body);
    rewrites.Apply();
    *body = view.Data();
    return kStatusHandled;
}

KVBM_STATUS GetIntrusionReport(ReportRecord* report, BYTE** body)
{
    Body view;
    if (!body || !Body::Of(report, kReportIntrusion, kIntrusionCopied, view))
        return Refuse(body);
    constexpr size_t kData = 48;
    Rewrites rewrites(view);
    if (!rewrites.Add(24, kData) || !rewrites.Add(32, kData) || !rewrites.Add(40, kData))
        return Refuse(body);
    rewrites.Apply();
    *body = view.Data();
    return kStatusHandled;
}

KVBM_STATUS CClientContext::GetPolicyMatchReportEx(ReportRecord* report, BYTE** body)
{
    Body view;
    if (!body || !Body::Of(report, kReportPolicyMatchEx, kPolicyMatchExCopied, view))
        return Refuse(body);
    const ULONGLONG base = view.Read(0);
    Rewrites rewrites(view);
    if (!rewrites.Add(24, base) || !rewrites.Add(32, base) || !rewrites.Add(40, base))
        return Refuse(body);
    const ULONGLONG count = view.Read(16);
    if (count == 0)
    {
        rewrites.AddAddress(48, nullptr);
    }
    else
    {
        // Each node is read where it lies before anything is rewritten; the count cannot
        // exceed the nodes the body could hold. A node may not overlap an earlier one or the
        // fields rewritten above, or writing it would overwrite an address already set.
        size_t node = 0;
        if (count > view.Size() / kNodeSize || !view.Inside(base, view.Read(48), kNodeSize, node))
            return Refuse(body);
        rewrites.AddAddress(48, view.Address(node));
        std::set<size_t> nodes;
        for (ULONGLONG index = 0; index < count; ++index)
        {
            if (Overlaps(node, kNodeSize, kExRewrittenFirst, kExRewrittenEnd - kExRewrittenFirst) ||
                OverlapsNode(nodes, node) || !rewrites.Add(node + 8, base))
                return Refuse(body);
            nodes.insert(node);
            if (index + 1 == count)
            {
                rewrites.AddAddress(node, nullptr);
                break;
            }
            size_t next = 0;
            if (!view.Inside(base, view.Read(node), kNodeSize, next))
                return Refuse(body);
            rewrites.AddAddress(node, view.Address(next));
            node = next;
        }
    }
    rewrites.Apply();
    *body = view.Data();
    return kStatusHandled;
}

CClientContext::CClientContext(ClientLib* pLib)
    : m_pCallback(nullptr), m_pUserData(nullptr), m_pLib(pLib), m_hContext(nullptr)
{
}

HRESULT CClientContext::Create(WrapperReportCallbackFn* pCallback, PVOID pUserData)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientContext::Create()...");
    if (!m_pLib || !m_pLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientContext::Create() - library is not initialized.");
        return kFailed;
    }
    if (!pCallback)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::Create() - pCALLBACK is NULL.");
        return kEmptyArgument;
    }
    if (m_hContext)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::Create() - m_hContext has been allocated already.");
        return kInvalidState;
    }
    // The callback is in place before the engine can call it.
    m_pCallback = pCallback;
    m_pUserData = pUserData;
    KVBM_STATUS status = m_pLib->m_pfnKVBM_InitializeContext(&m_hContext, kContextFlags, &CallbackReport, this);
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::Create() - m_pLib->KVBM_InitializeContext() failed. [0x%08x]",
                status);
        m_hContext = nullptr;
        m_pCallback = nullptr;
        m_pUserData = nullptr;
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CClientContext::Create()...");
    return kSuccess;
}

HRESULT CClientContext::Delete()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientContext::Delete()...");
    if (!m_pLib || !m_pLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientContext::Delete() - library is not initialized.");
        return kFailed;
    }
    if (m_hContext)
    {
        KVBM_STATUS status = m_pLib->m_pfnKVBM_DeInitializeContext(m_hContext);
        if (status < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** CClientContext::Delete() - m_pLib->KVBM_DeInitializeContext() failed. [0x%08x]", status);
            return kFailed;
        }
    }
    m_pCallback = nullptr;
    m_pUserData = nullptr;
    m_hContext = nullptr;
    KVTRACE(Level::EnterLeave, u"[Leave] CClientContext::Delete()...");
    return kSuccess;
}

HRESULT CClientContext::AddExceptionProcess(DWORD dwProcessId)
{
    return SetExceptionFlag(kFlagAddExceptionProcess, dwProcessId, u"CClientContext::AddExceptionProcess");
}

HRESULT CClientContext::RemoveExceptionProcess(DWORD dwProcessId)
{
    return SetExceptionFlag(kFlagRemoveExceptionProcess, dwProcessId, u"CClientContext::RemoveExceptionProcess");
}

HRESULT CClientContext::SetExceptionFlag(DWORD dwFlagId, DWORD dwProcessId, LPCWSTR pszOperation)
{
    KVTRACE(Level::EnterLeave, u"[Enter] %s()...", pszOperation);
    if (!m_pLib || !m_hContext)
    {
        KVTRACE(Level::Failure, u"*** %s() - ClientContext is in invalid status.", pszOperation);
        return kFailed;
    }
    if (!m_pLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** %s() - library is not initialized.", pszOperation);
        return kFailed;
    }
    KVBM_STATUS status = m_pLib->m_pfnKVBM_SetFlagConfig(m_hContext, dwFlagId, dwProcessId);
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** %s() - m_pLib->KVBM_SetFlagConfig() failed. status=[0x%08x] pid=[%u]",
                pszOperation, status, dwProcessId);
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] %s()...", pszOperation);
    return kSuccess;
}

KVBM_STATUS CClientContext::CallbackReport(PVOID pRawEventReport, PVOID pUserData, PVOID pReport, PVOID pFeedback)
{
    auto* pContext = static_cast<CClientContext*>(pUserData);
    if (!pContext)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::CallbackReport() - pContext is NULL.");
        return kStatusBadArgument;
    }
    // The engine is answered 0 for every report it hands over; a report that could not be
    // handled is only logged.
    KVBM_STATUS status = pContext->DoReport(pRawEventReport, static_cast<ReportRecord*>(pReport),
                                            static_cast<ReportFeedback*>(pFeedback));
    if (status < 0)
        KVTRACE(Level::Failure, u"*** CClientContext::CallbackReport() - DoReport() failed. [0x%08x]", status);
    return 0;
}

KVBM_STATUS CClientContext::DoReport(PVOID pRawEventReport, ReportRecord* pReport, ReportFeedback* pFeedback)
{
    KVTRACE(Level::Fine, u"[Enter] CClientContext::DoReport()...");
    if (!pRawEventReport || !pReport || !pFeedback)
    {
        KVTRACE(Level::Failure, !pRawEventReport ? u"*** CClientContext::DoReport() - _pRawEventReport is NULL."
                                : !pReport       ? u"*** CClientContext::DoReport() - _pReport is NULL."
                                                 : u"*** CClientContext::DoReport() - _pFeedback is NULL.");
        return kStatusBadArgument;
    }
    EventReport event{};
    KVBM_STATUS status = m_pLib->m_pfnTransferEventReportEx(pRawEventReport, &event, 1);
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - m_pLib->TransferEventReportEx() failed. [0x%08x]",
                status);
        return status;
    }
    WrapperEventReport wrapper{};
    if (ConvertUlvraToWrapperEventReport(&event, pReport, &wrapper) < 0)
        return kStatusHandled;
    DWORD dwAction = pFeedback->dwAction;
    if (!IsValidWrapperAction(&dwAction))
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - Action is not supported. [0x%08x]", dwAction);
        return kStatusHandled;
    }
    if (pReport->dwCategory == kCategoryContext)
    {
        if (!m_pCallback)
        {
            KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - m_pCallback is NULL");
            return kStatusBadArgument;
        }
        WrapperTypedReport context{};
        WrapperTypedReport* pContextReport = nullptr;
        if (pReport->dwReportType == kReportInfo)
        {
            BYTE* body = nullptr;
            status = GetReportInfo(pReport, &body);
            if (status < 0)
            {
                KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - GetReportInfo() failed. [0x%08x]", status);
                return status;
            }
            context.dwReportType = pReport->dwReportType;
            std::memcpy(context.body, body, kReportInfoCopied);
            pContextReport = &context;
        }
        else
        {
            KVTRACE(Level::Detail, u"CClientContext::DoReport() - No need to set context report. [0x%08x]",
                    pReport->dwReportType);
        }
        LONG result = m_pCallback(&wrapper, m_pUserData, pContextReport, nullptr);
        if (result < 0)
            KVTRACE(Level::Fact, u"*** CClientContext::DoReport() - m_pCallback() failed. [0x%08x]", result);
        return kStatusHandled;
    }
    if (pReport->dwCategory == kCategoryPolicy || pReport->dwCategory == kCategoryIntrusion)
        return DoTypedReport(&wrapper, pReport, pFeedback, dwAction);
    KVTRACE(Level::Fine, u"[Leave] CClientContext::DoReport()...");
    return kStatusHandled;
}

KVBM_STATUS CClientContext::DoTypedReport(WrapperEventReport* pWrapper, ReportRecord* pReport,
                                          ReportFeedback* pFeedback, DWORD dwAction)
{
    BYTE* body = nullptr;
    size_t copied = 0;
    KVBM_STATUS status = kStatusHandled;
    switch (pReport->dwReportType)
    {
    case kReportPolicyMatch:
        status = GetPolicyMatchReport(pReport, &body);
        status = Unpacked(status, body, u"GetPolicyMatchReport", true);
        copied = kPolicyMatchCopied;
        break;
    case kReportIntrusion:
        status = GetIntrusionReport(pReport, &body);
        status = Unpacked(status, body, u"GetIntrusionReport", false);
        copied = kIntrusionCopied;
        break;
    case kReportPolicyMatchEx:
        status = GetPolicyMatchReportEx(pReport, &body);
        status = Unpacked(status, body, u"GetPolicyMatchReportEx", true);
        copied = kPolicyMatchExCopied;
        break;
    default:
        KVTRACE(Level::Fact, u"*** CClientContext::DoReport() - Report type is not interested. [0x%08x]",
                pReport->dwReportType);
        return kStatusHandled;
    }
    if (status < 0 || !body)
        return status < 0 ? status : kStatusNoContent;
    WrapperTypedReport typed{};
    typed.dwReportType = pReport->dwReportType;
    std::memcpy(typed.body, body, copied);
    if (!m_pCallback)
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - m_pCallback is NULL");
        return kStatusBadArgument;
    }
    LONG result = m_pCallback(pWrapper, m_pUserData, &typed, &dwAction);
    if (result < 0)
    {
        KVTRACE(Level::Fact, u"*** CClientContext::DoReport() - m_pCallback() failed. [0x%08x]", result);
        return kStatusHandled;
    }
    if (!IsValidWrapperAction(&dwAction))
    {
        KVTRACE(Level::Failure, u"*** CClientContext::DoReport() - Action is not supported. [0x%08x]", dwAction);
        return kStatusHandled;
    }
    pFeedback->dwAction = dwAction;
    KVTRACE(Level::Fine, u"[Leave] CClientContext::DoReport()...");
    return kStatusHandled;
}

HRESULT CClientContext::ConvertUlvraToWrapperEventReport(const EventReport* pEvent, const ReportRecord* pReport,
                                                         WrapperEventReport* pWrapper)
{
    KVTRACE(Level::Fine, u"[Enter] CClientContext::ConvertUlvraToWrapperEventReport()...");
    if (!pEvent || !pReport || !pWrapper)
        return kEmptyArgument;
    const size_t bodyLength = EventBodyLength(pEvent->dwEventType);
    if (bodyLength == 0)
    {
        KVTRACE(Level::Fact,
                u"*** CClientContext::ConvertUlvraToWrapperEventReport() - Event type is not supported. [0x%08x]",
                pEvent->dwEventType);
        return kFailed;
    }
    std::memcpy(pWrapper->identity, pEvent->identity, sizeof pWrapper->identity);
    pWrapper->dwEventType = pEvent->dwEventType;
    pWrapper->dwThird = pEvent->dwThird;
    std::memcpy(pWrapper->body, pEvent->body, bodyLength);
    pWrapper->ullFirst = pEvent->ullFirst;
    pWrapper->ullSecond = pEvent->ullSecond;
    pWrapper->ullPointed = pEvent->pullThird ? *pEvent->pullThird : 0;
    pWrapper->dwCategory = pReport->dwCategory;
    switch (pReport->dwCategory)
    {
    case kCategoryNone:
    case kCategoryContext:
    case kCategoryPolicy:
    case kCategoryIntrusion:
        break;
    default:
        return kFailed;
    }
    KVTRACE(Level::Fine, u"[Leave] CClientContext::ConvertUlvraToWrapperEventReport()...");
    return kSuccess;
}

bool CClientContext::IsValidWrapperAction(const DWORD* pdwAction)
{
    if (pdwAction && *pdwAction <= 3)
        return true;
    KVTRACE(Level::Failure, u"*** CClientContext::IsValidWrapperAction() - Action is not supported. [0x%08x]",
            pdwAction ? *pdwAction : 0);
    return false;
}
} // namespace Ulvra
