// Builds the event providers of the event log: one Windows event-log provider, type 1.
#pragma once

#include "EventProvider.h"

#include <map>

using EventProviderMap = std::map<DWORD, IEventProvider*>;

class IEventProviderFactory
{
public:
    virtual ~IEventProviderFactory() = default;
    // Adds the providers to the caller's map; the caller owns them.
    virtual HRESULT CreateProviders(EventProviderMap& providers) = 0;
};

class CEventProviderFactory : public IEventProviderFactory
{
public:
    CEventProviderFactory(const EventLogCategoryConfigMap& categories, IEventLogConfig* config);
    HRESULT CreateProviders(EventProviderMap& providers) override;

private:
    EventLogCategoryConfigMap m_CategoryConfigMap;
    IEventLogConfig* m_pConfig;
};
