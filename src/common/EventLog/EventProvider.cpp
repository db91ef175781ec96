#include "EventProvider.h"

#include "FltMgrUtil.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "KvComn_Reg.h"
#include "KvComn_Service.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <atlcom.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr const char16_t* kServicesEventLogKey = u"SYSTEM\\CurrentControlSet\\services\\eventlog";
constexpr const char16_t* kEventLogSettingsKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog";
constexpr const char16_t* kEventLogService = u"eventlog";
constexpr const char16_t* kMessageLibrary = u"RXEvtMsg.dll";

constexpr DWORD kOsVistaOrLater = 25;
constexpr DWORD kDefaultMaxSize = 0x80000;
constexpr DWORD kSourcesTrials = 5;
constexpr DWORD kSourcesInterval = 200;
constexpr DWORD kServiceWaitPolls = 720;
constexpr DWORD kServiceWaitInterval = 1000;
constexpr DWORD kAfterStartPause = 1000;
constexpr DWORD kMaxInsertionStrings = 0xFFFF;

// One source's registry value, text or number, stored with full access; false (traced) on failure.
bool Store(const std::u16string& key, const char16_t* name, const std::u16string& value, DWORD& error)
{
    if (KvCommon::Storage::Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, key, name, value, REG_EXPAND_SZ, 0,
                                                        &error))
        return true;
    KVTRACE(Level::Failure,
            u"*** CEventLogProvider::StoreConfig() - KvCommon::Storage::Reg::StoreValueWithAllAccess(%s, %s, %s) "
            u"failed. [0x%08x]",
            key.c_str(), name, value.c_str(), error);
    return false;
}

bool Store(const std::u16string& key, const char16_t* name, DWORD value, DWORD& error)
{
    if (KvCommon::Storage::Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, key, name, &value, 0, &error))
        return true;
    KVTRACE(Level::Failure,
            u"*** CEventLogProvider::StoreConfig() - KvCommon::Storage::Reg::StoreValueWithAllAccess(%s, %s, 0x%08x) "
            u"failed. [0x%08x]",
            key.c_str(), name, value, error);
    return false;
}

std::u16string JoinKey(std::u16string key, const std::u16string& name)
{
    KvCommon::String::AddBackslash(key);
    return key + name;
}

// Waits for the service to run, as for a start under way; the wait's error in `error`.
bool WaitRunning(KvCommon::Service::Base& service, DWORD& error)
{
    DWORD state = SERVICE_RUNNING, polls = kServiceWaitPolls, interval = kServiceWaitInterval;
    return service.WaitForStatus(state, polls, interval, nullptr, &error);
}
} // namespace

CEventLogProvider::CEventLogProvider(const EventLogCategoryConfigMap& categories, IEventLogConfig* config)
    : m_pConfig(config), m_CategoryConfigMap(categories)
{
}

HRESULT CEventLogProvider::Initialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogProvider::Initialize()...");
    if (m_bInitialized)
    {
        KVTRACE(Level::Fact, u"CEventLogProvider::Initialize() - This instance has been already initialized.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return kNothingDone;
    }
    if (m_CategoryConfigMap.find(kDefaultEventCategory) == m_CategoryConfigMap.end())
    {
        // "configration" is the line's text as it stands.
        KVTRACE(Level::Failure, u"*** CEventLogProvider::Initialize() - m_CategoryConfigMap does not have default "
                                u"category configration");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return kAlreadyInitialized;
    }
    if (!m_CategoryEventSourceMap.empty() || m_pCurrentUserSid)
    {
        // "was already existed" is the line's text as it stands.
        KVTRACE(Level::Failure, u"*** CEventLogProvider::Initialize() - this->m_CategoryEventSourceMap is not empty / "
                                u"this->m_pCurrentUserSid was already existed.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return kAlreadyInitialized;
    }
    HRESULT hr = CheckServiceStatus();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::Initialize() - this->CheckServiceStatus() failed. [0x%08x]", hr);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return hr;
    }
    if (hr == kNothingDone)
    {
        m_bInitialized = true;
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return kNothingDone;
    }
    HRESULT sidResult = ATL::CSecurityDescriptor::GetCurrentUserSID(&m_pCurrentUserSid);
    if (FAILED(sidResult))
    {
        KVTRACE(Level::Failure,
                u"*** CEventLogProvider::Initialize() - ATL::CSecurityDescriptor::GetCurrentUserSID() failed. [0x%08x]",
                sidResult);
        m_pCurrentUserSid = nullptr;
    }
    for (const auto& [category, config] : m_CategoryConfigMap)
    {
        hr = StoreConfig(config);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CEventLogProvider::Initialize() - this->StoreConfig() failed. [0x%08x]", hr);
            break;
        }
        HANDLE source = ::RegisterEventSourceW(nullptr, config.SourceName.c_str());
        if (!source)
        {
            DWORD error = ::GetLastError();
            KVTRACE(Level::Failure, u"*** CEventLogProvider::Initialize() - ::RegisterEventSource(%s) failed. [0x%08x]",
                    config.SourceName.c_str(), error);
            hr = HRESULT_FROM_WIN32(error);
            break;
        }
        m_CategoryEventSourceMap[category] = source;
    }
    if (FAILED(hr))
    {
        ReleaseSources(u"Initialize");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
        return hr;
    }
    m_bInitialized = true;
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Initialize()...");
    return hr;
}

HRESULT CEventLogProvider::ReleaseSources(const char16_t* caller)
{
    HRESULT hr = kSuccess;
    for (auto& [category, source] : m_CategoryEventSourceMap)
    {
        if (!source)
            continue;
        if (!::DeregisterEventSource(source))
        {
            DWORD error = ::GetLastError();
            KVTRACE(Level::Failure, u"*** CEventLogProvider::%s() - ::DeregisterEventSource() failed. [0x%08x]", caller,
                    error);
            hr = HRESULT_FROM_WIN32(error);
        }
        source = nullptr;
    }
    std::free(m_pCurrentUserSid);
    m_pCurrentUserSid = nullptr;
    m_CategoryEventSourceMap.clear();
    return hr;
}

HRESULT CEventLogProvider::StoreConfig(const EventLogCategoryConfig& config)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogProvider::StoreConfig()...");
    const std::u16string logKey = JoinKey(kServicesEventLogKey, config.LogName);
    const std::u16string sourceKey = JoinKey(logKey, config.SourceName);
    DWORD error = ERROR_SUCCESS;
    bool stored = Store(logKey, u"DisplayNameFile", config.DisplayNameFile, error) &&
                  Store(logKey, u"DisplayNameID", config.DisplayNameID, error) &&
                  Store(sourceKey, u"EventMessageFile", config.EventMessageFile, error) &&
                  Store(sourceKey, u"TypesSupported", config.TypesSupported, error) &&
                  Store(sourceKey, u"CategoryMessageFile", config.CategoryMessageFile, error) &&
                  Store(sourceKey, u"CategoryCount", config.CategoryCount, error);
    if (!stored)
    {
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::StoreConfig()...");
        return HRESULT_FROM_WIN32(error);
    }
    const bool vistaOrLater = KvCommon::Platform::CheckOsType(kOsVistaOrLater);
    if (KvCommon::Platform::HasOsError())
    {
        error = KvCommon::Platform::GetLastOsError();
        KVTRACE(Level::Failure, u"*** CEventLogProvider::StoreConfig() - KvCommon::Platform::CheckOsType() failed. [0x%08x]",
                error);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::StoreConfig()...");
        return HRESULT_FROM_WIN32(error);
    }
    if (!vistaOrLater)
    {
        DWORD maxSize = kDefaultMaxSize;
        DWORD readError = ERROR_SUCCESS;
        KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, logKey, u"MaxSize", &maxSize, 0, &readError);
        if (readError == ERROR_FILE_NOT_FOUND)
            Store(logKey, u"MaxSize", kDefaultMaxSize, error);

        // Before Vista the event-log service adds the new source to the log's list itself, a
        // little later; the source is only usable once it is listed.
        bool listed = false;
        for (DWORD trial = 1; trial <= kSourcesTrials && !listed; ++trial)
        {
            DWORD listError = ERROR_SUCCESS;
            const std::vector<std::u16string> none;
            auto sources =
                KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, logKey, u"Sources", none, 0, &listError);
            listed = std::find(sources.begin(), sources.end(), config.SourceName) != sources.end();
            if (listed)
                break;
            KVTRACE(Level::Fact, u"*** CEventLogProvider::StoreConfig() - Source [%s] not found (Trial %u). Wait for %ums.",
                    config.SourceName.c_str(), trial, kSourcesInterval);
            ::Sleep(kSourcesInterval);
        }
        if (!listed)
            KVTRACE(Level::Fact,
                    u"*** CEventLogProvider::StoreConfig() - Waiting for [%s] is written in the value[%s] but timed "
                    u"out. Retry:[%u] Interval:[%u]",
                    config.SourceName.c_str(), u"Sources", kSourcesTrials, kSourcesInterval);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::StoreConfig()...");
    return kSuccess;
}

HRESULT CEventLogProvider::CheckServiceStatus()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogProvider::CheckServiceStatus()...");
    bool running = false;
    HRESULT hr = CheckServiceRunning(&running);
    if (SUCCEEDED(hr))
        hr = running ? kSuccess : kNothingDone;
    else if (hr == HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST))
    {
        KVTRACE(Level::Fact, u"CEventLogProvider::CheckServiceStatus() - EventLog service was not existed.");
        hr = kNothingDone;
    }
    else
        KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceStatus() - this->CheckServiceRunning() failed. [0x%08x]",
                hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::CheckServiceStatus()...");
    return hr;
}

HRESULT CEventLogProvider::CheckServiceRunning(bool* running)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogProvider::CheckServiceRunning()...");
    *running = false;
    KvCommon::Service::Base service;
    DWORD error = ERROR_SUCCESS;
    int mode = KvCommon::Service::kConnectRead;
    if (!service.Connect(mode, &error))
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - cService.Connect() failed: [0x%08x]",
                error);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::CheckServiceRunning()...");
        return HRESULT_FROM_WIN32(error);
    }
    DWORD access = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS;
    if (!service.Open(kEventLogService, access, &error))
    {
        KVTRACE(Level::Failure,
                u"*** CEventLogProvider::CheckServiceRunning(SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS) - "
                u"cService.Open() failed: [0x%08x]",
                error);
        access = SERVICE_QUERY_STATUS;
        if (!service.Open(kEventLogService, access, &error))
        {
            KVTRACE(Level::Failure,
                    u"*** CEventLogProvider::CheckServiceRunning(SERVICE_QUERY_STATUS) - cService.Open() failed: [0x%08x]",
                    error);
            service.Disconnect();
            KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::CheckServiceRunning()...");
            return HRESULT_FROM_WIN32(error);
        }
    }
    SERVICE_STATUS status{};
    if (!service.QueryStatus(status, &error))
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - cService.QueryStatus() failed: [0x%08x]",
                error);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::CheckServiceRunning()...");
        return HRESULT_FROM_WIN32(error);
    }
    KVTRACE(Level::Fact, u"CEventLogProvider::CheckServiceRunning() - EventLog service state: [0x%08x]",
            status.dwCurrentState);
    HRESULT hr = kSuccess;
    switch (status.dwCurrentState)
    {
    case SERVICE_RUNNING:
        *running = true;
        break;
    case SERVICE_START_PENDING:
        if (WaitRunning(service, error))
        {
            *running = true;
            ::Sleep(kAfterStartPause);
        }
        else
        {
            KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - cService.WaitStatus() failed: [0x%08x]",
                    error);
            hr = HRESULT_FROM_WIN32(error);
        }
        break;
    case SERVICE_STOPPED:
    case SERVICE_STOP_PENDING:
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - Unexpected Service State. [0x%08x]",
                status.dwCurrentState);
        const DWORD waitDefault = 1;
        DWORD readError = ERROR_SUCCESS;
        DWORD wait = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kEventLogSettingsKey,
                                                        u"WaitServiceInStopState", &waitDefault, 0, &readError);
        KVTRACE(Level::Fact, u"*** CEventLogProvider::CheckServiceRunning() - %s: 0x%08x, [0x%08x]",
                u"WaitServiceInStopState", wait, readError);
        if (!wait)
            break;
        DWORD type = 0, start = 0, errorControl = 0, tag = 0;
        std::u16string image, group, dependencies, account, display;
        if (!service.QueryConfig(type, start, errorControl, image, group, tag, dependencies, account, display, &error))
        {
            KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - cService.QueryServiceConfig() failed. "
                                    u"[0x%08x]",
                    error);
            break;
        }
        if (start != SERVICE_AUTO_START)
        {
            KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - Start Type is not Auto. [0x%08x]",
                    start);
            break;
        }
        if (WaitRunning(service, error))
        {
            KVTRACE(Level::Fact, u"*** CEventLogProvider::CheckServiceRunning() - cService.WaitStatus() succeeded: [0x%08x]",
                    error);
            *running = true;
            ::Sleep(kAfterStartPause);
        }
        else
        {
            KVTRACE(Level::Failure, u"*** CEventLogProvider::CheckServiceRunning() - cService.WaitStatus() failed: [0x%08x]",
                    error);
            hr = HRESULT_FROM_WIN32(error);
        }
        break;
    }
    default:
        KVTRACE(Level::Failure,
                u"*** CEventLogProvider::CheckServiceRunning() - This method doesn't support this Service State. [0x%08x]",
                status.dwCurrentState);
        hr = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
        break;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::CheckServiceRunning()...");
    return hr;
}

HRESULT CEventLogProvider::WriteEvent(RX::DataTypes::EventData* event)
{
    KVTRACE(Level::Fine, u"[Enter] CEventLogProvider::WriteEvent()...");
    if (!event || event->GetEventProviderType() != RX::DataTypes::kEventProviderEventLog)
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::WriteEvent() - EventProviderType was invalid. [0x%08x]",
                event ? event->GetEventProviderType() : 0);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::WriteEvent()...");
        return kUnsupported;
    }
    auto* eventLogData = dynamic_cast<RX::DataTypes::EventLogData*>(event);
    if (!eventLogData)
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::WriteEvent() - pEventLogData was invalid.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::WriteEvent()...");
        return kEmptyArgument;
    }
    HRESULT hr = OnWriteEvent(*eventLogData);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CEventLogProvider::WriteEvent() - this->OnWriteEvent() failed. [0x%08x]", hr);
    KVTRACE(Level::Fine, u"[Leave] CEventLogProvider::WriteEvent()...");
    return hr;
}

HRESULT CEventLogProvider::OnWriteEvent(RX::DataTypes::EventLogData& event)
{
    const auto& header = event.GetEventHeader();
    KVTRACE(Level::EnterLeave,
            u"[Enter] CEventLogProvider::OnWriteEvent() - EventId: [0x%08x(%ld)], Type: [0x%08x(%ld)], Category: "
            u"[0x%08x(%ld)]...",
            header.EventId, static_cast<LONG>(header.EventId), header.EventType, static_cast<LONG>(header.EventType),
            header.Category, static_cast<LONG>(header.Category));
    auto found = m_CategoryEventSourceMap.find(header.Category);
    if (found == m_CategoryEventSourceMap.end())
        found = m_CategoryEventSourceMap.find(kDefaultEventCategory);
    if (found == m_CategoryEventSourceMap.end())
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::OnWriteEvent() - Default category event source not found .");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::OnWriteEvent()...");
        return kInvalidState;
    }
    if (!found->second)
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::OnWriteEvent() - EventSource was invalid.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::OnWriteEvent()...");
        return kInvalidState;
    }
    std::vector<std::u16string> strings;
    HRESULT hr = event.GetDataDescriptor(m_pConfig, strings);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::OnWriteEvent() - _vEventLogData.GetDataDescriptor() failed. "
                                u"[0x%08x]",
                hr);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::OnWriteEvent()...");
        return hr;
    }
    size_t count = strings.size();
    if (count > kMaxInsertionStrings)
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::OnWriteEvent() - Number of Event Message was exceeded WORD max.");
        count = kMaxInsertionStrings;
    }
    std::vector<LPCWSTR> messages;
    try
    {
        messages.reserve(count);
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** CEventLogProvider::OnWriteEvent() - ppEventMessages was invalid.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::OnWriteEvent()...");
        return kNoMemory;
    }
    for (size_t i = 0; i < count; ++i)
        messages.push_back(strings[i].c_str());
    hr = kSuccess;
    if (!::ReportEventW(found->second, header.EventType, header.Category, header.EventId, m_pCurrentUserSid,
                        static_cast<WORD>(count), 0, messages.empty() ? nullptr : messages.data(), nullptr))
    {
        DWORD error = ::GetLastError();
        // A full log is a failure of the write like any other: the event is not in the log.
        if (error == ERROR_LOG_FILE_FULL)
            KVTRACE(Level::Fact, u"CEventLogProvider::OnWriteEvent(0x%08x, 0x%08x, 0x%08x) - ::ReportEvent() failed. [0x%08x]",
                    header.EventType, header.Category, header.EventId, error);
        else
            KVTRACE(Level::Failure,
                    u"*** CEventLogProvider::OnWriteEvent(0x%08x, 0x%08x, 0x%08x) - ::ReportEvent() failed. [0x%08x]",
                    header.EventType, header.Category, header.EventId, error);
        hr = HRESULT_FROM_WIN32(error);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::OnWriteEvent()...");
    return hr;
}

HRESULT CEventLogProvider::Uninitialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogProvider::Uninitialize()...");
    if (!m_bInitialized)
    {
        KVTRACE(Level::Fact, u"CEventLogProvider::Uninitialize() - This instance has been already uninitialized.");
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Uninitialize()...");
        return kNothingDone;
    }
    HRESULT hr = ReleaseSources(u"Uninitialize");
    m_bInitialized = false;
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogProvider::Uninitialize()...");
    return hr;
}

bool CEventLogProvider::IsRegistered()
{
    return std::all_of(m_CategoryEventSourceMap.begin(), m_CategoryEventSourceMap.end(),
                       [](const auto& entry) { return entry.second != nullptr; });
}

HRESULT GetRXEventLogProviderConfig(EventLogCategoryConfigMap& categories)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ::GetRXEventLogProviderConfig()...");
    categories.clear();
    std::u16string library = GetInstalledFolder();
    KvCommon::String::AddBackslash(library);
    library += kMessageLibrary;

    EventLogCategoryConfig product;
    product.LogName = u"Korvalenti Brindlex";
    product.SourceName = u"Brindlex";
    product.DisplayNameFile = product.EventMessageFile = product.CategoryMessageFile = library;
    product.DisplayNameID = 256;
    product.TypesSupported = 7;
    product.CategoryCount = 10;
    categories[kDefaultEventCategory] = product;

    bool available = false;
    if (SUCCEEDED(RX::Utility::IsFilterManagerAvailable(&available)) && available)
    {
        EventLogCategoryConfig integrity = product;
        integrity.LogName = u"Korvalenti Brindlex Integrity Monitoring";
        integrity.SourceName = u"Integrity Monitoring";
        integrity.DisplayNameID = 257;
        categories[8] = integrity;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ::GetRXEventLogProviderConfig()...");
    return kSuccess;
}
