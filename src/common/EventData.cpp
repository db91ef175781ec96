#include "EventData.h"

#include "RX_ResultCodes.h"

#include <new>

namespace RX::DataTypes
{
namespace
{
// Every sub-class bit, without the bypass bit.
constexpr DWORD kAllSubClasses = 0x7FFFFFFF;
} // namespace

EventData* EventData::Clone()
{
    return CloneOf(*this);
}

EventLogData::EventLogData(DWORD eventMask, WORD eventType, WORD category, DWORD eventId)
    : EventData(LevelMaskOf(eventType), eventMask, kAllSubClasses, kEventProviderEventLog),
      m_Header{eventType, category, eventId}
{
}

EventLogData* EventLogData::Clone()
{
    return CloneOf(*this);
}

HRESULT EventLogData::GetDataDescriptor(IEventLogConfig*, std::vector<std::u16string>& strings)
{
    try
    {
        strings = m_Strings;
    }
    catch (const std::bad_alloc&)
    {
        return RX::Result::kNoMemory;
    }
    return RX::Result::kSuccess;
}

DWORD EventLogData::LevelMaskOf(WORD eventType)
{
    switch (eventType)
    {
    case EVENTLOG_SUCCESS: return 0x1;
    case EVENTLOG_ERROR_TYPE: return 0x2;
    case EVENTLOG_WARNING_TYPE: return 0x4;
    case EVENTLOG_INFORMATION_TYPE: return 0x8;
    default: return 0;
    }
}
} // namespace RX::DataTypes
