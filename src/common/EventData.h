// Events for the event log: the masks that the configuration tests, the provider that writes
// the event, and for the Windows event log its type, category, identifier and strings.
#pragma once

#include "IValueData.h"

#include <windows.h>

#include <string>
#include <vector>

class IEventLogConfig;

namespace RX::DataTypes
{
// Bit 31 of any mask lets the event pass every configuration test.
inline constexpr DWORD kEventMaskBypass = 0x80000000;
// The provider type of the Windows event log.
inline constexpr DWORD kEventProviderEventLog = 1;

class EventData : public RX::Interface::IValueData
{
public:
    EventData(DWORD levelMask, DWORD eventMask, DWORD subMask, DWORD providerType)
        : m_EventLevelMask(levelMask), m_EventMask(eventMask), m_EventSubMask(subMask),
          m_EventProviderType(providerType)
    {
    }
    EventData(const EventData&) = default;

    EventData* Clone() override;
    void Release() override { delete this; }

    DWORD GetEventLevelMask() const { return m_EventLevelMask; }
    DWORD GetEventMask() const { return m_EventMask; }
    DWORD GetEventSubMask() const { return m_EventSubMask; }
    DWORD GetEventProviderType() const { return m_EventProviderType; }

private:
    DWORD m_EventLevelMask;
    DWORD m_EventMask;
    DWORD m_EventSubMask;
    DWORD m_EventProviderType;
};

struct EventLogHeader
{
    WORD EventType; // EVENTLOG_SUCCESS, EVENTLOG_ERROR_TYPE, ...
    WORD Category;  // also selects the event source
    DWORD EventId;  // the identifier of the message library
};

class EventLogData : public EventData
{
public:
    // The level mask from the event type (success 0x1, error 0x2, warning 0x4, information
    // 0x8, any other 0), every sub-class bit, the Windows event-log provider, no strings.
    EventLogData(DWORD eventMask, WORD eventType, WORD category, DWORD eventId);
    EventLogData(const EventLogData&) = default;

    EventLogData* Clone() override;

    const EventLogHeader& GetEventHeader() const { return m_Header; }
    void AddInsertionString(const std::u16string& text) { m_Strings.push_back(text); }
    // Replaces the list with the event's insertion strings, in order; 0x00040200. The
    // configuration is accepted for providers that format by it.
    virtual HRESULT GetDataDescriptor(IEventLogConfig* config, std::vector<std::u16string>& strings);

    static DWORD LevelMaskOf(WORD eventType);

private:
    std::vector<std::u16string> m_Strings;
    EventLogHeader m_Header;
};
} // namespace RX::DataTypes
