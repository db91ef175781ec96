// The event providers: a provider writes the events of its type to where they go. The
// Windows event-log provider registers the product's event sources at initialisation (the
// registry entries of each log and source, one event-source handle per category) and turns
// each EventLogData into one report on the source of the event's category.
#pragma once

#include "EventData.h"
#include "EventLogConfig.h"

#include <windows.h>

#include <map>
#include <string>

class IEventProvider
{
public:
    virtual ~IEventProvider() = default;
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Uninitialize() = 0;
    virtual HRESULT WriteEvent(RX::DataTypes::EventData* event) = 0;
    // False only when a source the provider holds is not valid.
    virtual bool IsRegistered() = 0;
};

// One event source: its log, its name and the message files and counts registered for it.
struct EventLogCategoryConfig
{
    std::u16string LogName;
    std::u16string SourceName;
    std::u16string DisplayNameFile;
    DWORD DisplayNameID = 0;
    std::u16string EventMessageFile;
    DWORD TypesSupported = 0;
    std::u16string CategoryMessageFile;
    DWORD CategoryCount = 0;
};

// Event category -> its source. Category 10 is the default, which must be present.
using EventLogCategoryConfigMap = std::map<WORD, EventLogCategoryConfig>;
inline constexpr WORD kDefaultEventCategory = 10;

class CEventLogProvider : public IEventProvider
{
public:
    CEventLogProvider(const EventLogCategoryConfigMap& categories, IEventLogConfig* config);
    // Releases the maps only: the owner uninitialises an initialised provider first.
    ~CEventLogProvider() override = default;
    CEventLogProvider(const CEventLogProvider&) = delete;
    CEventLogProvider& operator=(const CEventLogProvider&) = delete;

    // Registers every source and opens its handle: 0x00040200; 0x00040202 when already
    // initialised, or when the "eventlog" service does not run or does not exist (the provider
    // is then initialised without sources); else the failure, with nothing held.
    HRESULT Initialize() override;
    HRESULT Uninitialize() override;
    HRESULT WriteEvent(RX::DataTypes::EventData* event) override;
    bool IsRegistered() override;

private:
    HRESULT StoreConfig(const EventLogCategoryConfig& config);
    HRESULT CheckServiceStatus();
    HRESULT CheckServiceRunning(bool* running);
    HRESULT OnWriteEvent(RX::DataTypes::EventLogData& event);
    // Deregisters every held source and frees the SID; the last failure, or 0x00040200.
    HRESULT ReleaseSources(const char16_t* caller);

    IEventLogConfig* m_pConfig;
    PSID m_pCurrentUserSid = nullptr;
    bool m_bInitialized = false;
    EventLogCategoryConfigMap m_CategoryConfigMap;
    std::map<WORD, HANDLE> m_CategoryEventSourceMap;
};

// The product's event sources: "Brindlex" of the log "Korvalenti Brindlex" (category 10) and,
// when the filter manager is present, "Integrity Monitoring" of the log "Korvalenti Brindlex
// Integrity Monitoring" (category 8), both with the message library "RXEvtMsg.dll" of the
// installation folder. Always 0x00040200.
HRESULT GetRXEventLogProviderConfig(EventLogCategoryConfigMap& categories);
