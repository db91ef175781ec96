// Well-formed reports as the engine delivers them to a context's callback: the raw report,
// the report record of a category and report type, and the feedback with its action.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kvbmcli
{
inline constexpr DWORD kCategories[] = {0, 3, 8, 9};
inline constexpr DWORD kReportTypes[] = {0x300001, 0x800001, 0x800006, 0x80000A};

// The engine's raw report: the event as TransferEventReportEx hands it out.
struct RawReport
{
    DWORD magic = kMagic;
    BYTE event[184] = {};
    ULONGLONG pointed = 0; // the value the event's pointer field names
    static constexpr DWORD kMagic = 0x5252564B;
};

class Report
{
public:
    // The sequence number varies the event type, the values and the action.
    Report(DWORD category, DWORD reportType, DWORD sequence);

    PVOID Raw() { return &m_raw; }
    PVOID Record() { return m_record.data(); }
    PVOID Feedback() { return m_feedback; }

private:
    RawReport m_raw;
    std::vector<BYTE> m_record;
    BYTE m_feedback[16] = {};
};

// TransferEventReportEx: copies the raw report's event into the 184-byte event report.
bool TransferEvent(const void* raw, void* eventReport);
} // namespace kvbmcli
