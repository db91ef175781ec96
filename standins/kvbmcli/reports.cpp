#include "reports.h"

#include <cstring>

namespace kvbmcli
{
namespace
{
constexpr size_t kHeader = 24; // size, reserved, category, report type
constexpr DWORD kEventTypes[] = {1, 4, 8, 64};

template <typename T>
void Put(BYTE* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// The body of a report type; offsets are relative to the bases the type defines.
std::vector<BYTE> Body(DWORD reportType, DWORD sequence)
{
    std::vector<BYTE> body;
    auto u64 = [&](size_t at, ULONGLONG value) { Put(body.data() + at, value); };
    switch (reportType)
    {
    case 0x300001: // fixed part of 24 bytes, then its data
        body.assign(40, 0);
        Put<DWORD>(body.data() + 4, 24);
        u64(8, 0);
        u64(16, 16);
        std::memcpy(body.data() + 24, "report info     ", 16);
        break;
    case 0x800001: // a block at 32, two data fields after it
        body.assign(72, 0);
        u64(0, sequence);
        u64(16, 8);
        u64(24, 24);
        u64(32, 0x1000 + sequence);
        break;
    case 0x800006: // three data fields from 48
        body.assign(88, 0);
        u64(0, sequence);
        u64(24, 8);
        u64(32, 16);
        u64(40, 24);
        break;
    case 0x80000A: // base at 64: two list nodes, then the data
        body.assign(136, 0);
        u64(0, 64);
        u64(8, sequence);
        u64(16, 2);
        u64(24, 48);
        u64(32, 56);
        u64(40, 64);
        u64(48, 0);
        u64(64 + 0, 16); // first node: next, data
        u64(64 + 8, 32);
        u64(64 + 16, 0); // second node, the last
        u64(64 + 24, 40);
        break;
    }
    return body;
}
} // namespace

Report::Report(DWORD category, DWORD reportType, DWORD sequence)
{
    BYTE* event = m_raw.event;
    Put<DWORD>(event, kEventTypes[sequence % 4]);
    for (int i = 0; i < 16; ++i)
        event[8 + i] = static_cast<BYTE>(sequence + i);
    std::memset(event + 40, 0x5A, 96);
    Put<ULONGLONG>(event + 152, 0x100 + sequence);
    Put<ULONGLONG>(event + 160, 0x200 + sequence);
    m_raw.pointed = 0x300 + sequence;
    Put<const ULONGLONG*>(event + 168, &m_raw.pointed);
    Put<DWORD>(event + 176, sequence);

    const std::vector<BYTE> body = Body(reportType, sequence);
    m_record.assign(kHeader + body.size(), 0);
    Put<DWORD>(m_record.data(), static_cast<DWORD>(m_record.size()));
    Put<DWORD>(m_record.data() + 16, category);
    Put<DWORD>(m_record.data() + 20, reportType);
    std::memcpy(m_record.data() + kHeader, body.data(), body.size());
    Put<DWORD>(m_feedback + 8, sequence % 4);
}

bool TransferEvent(const void* raw, void* eventReport)
{
    const auto* report = static_cast<const RawReport*>(raw);
    if (!report || !eventReport || report->magic != RawReport::kMagic)
        return false;
    std::memcpy(eventReport, report->event, sizeof report->event);
    return true;
}
} // namespace kvbmcli
