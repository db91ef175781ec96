#include "EventProviderFactory.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <new>

namespace Level = KvCommon::TraceLevel;

CEventProviderFactory::CEventProviderFactory(const EventLogCategoryConfigMap& categories, IEventLogConfig* config)
    : m_CategoryConfigMap(categories), m_pConfig(config)
{
}

HRESULT CEventProviderFactory::CreateProviders(EventProviderMap& providers)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventProviderFactory::CreateProviders()...");
    IEventProvider* provider = nullptr;
    try
    {
        provider = new CEventLogProvider(m_CategoryConfigMap, m_pConfig);
        providers[RX::DataTypes::kEventProviderEventLog] = provider;
    }
    catch (const std::bad_alloc&)
    {
        delete provider;
        KVTRACE(Level::Failure, u"*** CEventProviderFactory::CreateProviders() - pEventLogProvider was invalid.");
        return RX::Result::kNoMemory;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventProviderFactory::CreateProviders()...");
    return RX::Result::kSuccess;
}
